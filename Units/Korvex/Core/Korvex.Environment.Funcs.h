// SPDX-License-Identifier: MIT
// The environment table (sixteen well-known folders and the process environment), the
// expansion of "$(NAME)" and "%NAME%" references, and folder values stored with a
// well-known folder's placeholder ("%APPDATA%/x/") in place of that folder.
#pragma once

#include "Korvex.FileHelpers.h"
#include "Korvex.Generics.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace Korvex {

using TEnvironment = TLookup<QString>;

inline constexpr int FolderPathCount = 16;
// Index 1 to 16; element 0 is unused.
extern const std::array<const char*, FolderPathCount + 1> FolderPathNames;
extern const std::array<int, FolderPathCount + 1> FolderPathIDLs;

// The first index whose id is idl; 0 when none.
int FolderPathIndex(int idl);

namespace EnvironmentFuncs {
// The folder of a shell folder id, cached for the ids of the table.
DirStr GetFolderPath(int idl);
// Forgets the cached folders (at shutdown).
void ClearFolderPaths();
} // namespace EnvironmentFuncs

// A new table of the sixteen folders and the process environment, values expanded.
std::unique_ptr<TEnvironment> GetEnvironment();

// val with its references to names of env expanded; names in used (upper case) are not
// expanded again, which stops cycles.
QString ExpandEnvironmentVariable(const TEnvironment& env, const QString& val, const QStringList& used);
QString ExpandEnvironmentVariable(const TEnvironment& env, const QString& val);
QString ExpandEnvironmentVariable(const QString& val);

QString EncodeDir(const DirStr& dir);
QString DecodeDir(const QString& s);

} // namespace Korvex
