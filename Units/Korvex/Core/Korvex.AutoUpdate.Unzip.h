// SPDX-License-Identifier: MIT
// Unpacking an update archive (libzip) into the update folder and nowhere else: absolute
// names, "..", links, devices, encrypted entries, control characters, more than 10,000
// entries and archives that unpack to more than a given total are refused before or while
// anything is written; files are created new (O_EXCL | O_NOFOLLOW), never through a link.
#pragma once

#include <QString>

namespace Korvex {

inline constexpr qint64 kMaxUpdateEntries = 10000;

// Unpacks archive into destDir (which exists and should be empty). Returns an empty text on
// success, else why the archive was refused or could not be unpacked; what was written by
// then stays for the caller to remove. Files keep the time stamps the archive gives them.
QString UnzipUpdate(const QString& archive, const QString& destDir, qint64 maxTotalBytes);

// Whether name (an entry's name as stored) may be unpacked: relative, no "." or ".."
// component, no control character. Folders end with "/".
bool IsSafeEntryName(const QString& name);

} // namespace Korvex
