// Stands in for the run-time library's process parameters: ParamStr, ParamCount, the command line.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace Platform {

// Takes the process's arguments; called once at start-up with main's argc and argv. The
// executable's full path is read here, while the file is surely the one that runs (an update
// may replace it later).
void SetProcessArguments(int argc, const char* const* argv);

// The arguments as given to SetProcessArguments, argv[0] included, decoded from the locale's
// encoding (UTF-8); empty before the call.
QStringList ProcessArguments();

// The number of arguments after the program's own name.
int ParamCount();
// 0: the executable's full path (/proc/self/exe, or argv[0] when that cannot be read);
// 1 to ParamCount(): the arguments; anything else: empty.
QString ParamStr(int index);

// The process's command-line text, as a second instance forwards it and the command-line
// parser reads it: CommandLineText(ProcessArguments()).
QString ProcessCommandLineText();
// Joins arguments with one blank, putting each argument that holds a blank or a tab, or is
// empty, in double quotes. The first argument is the program, as on a Windows command line.
// Nothing else is escaped: a double quote inside an argument stays as it is.
QString CommandLineText(const QStringList& arguments);

} // namespace Platform
