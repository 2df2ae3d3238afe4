// SPDX-License-Identifier: MIT
// Starting the installer and the installed program through the shell execution of the
// process-launching unit, with the reason of a failure for the log.
#pragma once

#include <QString>
#include <QStringList>

namespace Korvex::Updater {

// ShellExec(file, args) with the default verb, each of args one argument of the started
// program whatever it holds; false with *error set to the last error.
bool StartProgram(const QString& file, const QStringList& args, quint32* error);

} // namespace Korvex::Updater
