// SPDX-License-Identifier: MIT
// Starting the installer and the installed program through the shell execution of the
// process-launching unit, with the reason of a failure for the log.
#pragma once

#include <QString>

namespace Korvex::Updater {

// ShellExec(file, params) with the default verb; false with *error set to the last error.
bool StartProgram(const QString& file, const QString& params, quint32* error);

} // namespace Korvex::Updater
