// SPDX-License-Identifier: MIT
// Shared by the parts of Korvex.Spawn: how a program name becomes the file that is started.
#pragma once

#include <QString>

namespace Korvex {

// The program's full path: a name with a folder part as it stands (made absolute), a bare
// name from PATH. error: 0, or ENOENT when there is no such file.
QString ResolveProgram(const QString& FileName, int& error);
// A regular file this user may execute that holds a program (ELF) or a script ("#!").
bool IsProgramFile(const QString& path);

QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);

} // namespace Korvex
