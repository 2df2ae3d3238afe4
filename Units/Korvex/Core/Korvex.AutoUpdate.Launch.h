// SPDX-License-Identifier: MIT
// Starting the installer and the installed program: a parameter text split as the
// command-line text joins it (blanks separate, double quotes group).
#pragma once

#include <QString>
#include <QStringList>

namespace Korvex::Updater {

// The arguments of a parameter text.
QStringList SplitParameters(const QString& params);

// Starts file with the parameters, detached; false with *error set to the reason (an errno).
bool StartProgram(const QString& file, const QString& params, quint32* error);

} // namespace Korvex::Updater
