// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace Quorrel {

// The picture names a list holds: one a line (LF or CR LF), or each ended by a NUL character
// (nul), as find -print0 writes them. Names are taken as they stand, blanks and all, in the
// system's file-name encoding; empty ones (a blank line, the end of the list) are no names.
QStringList ReadPictureList(QIODevice& list, bool nul);

// The same from a file, "-" for the standard input. False, with the reason in error, when the
// list cannot be read.
bool ReadPictureListFile(const QString& path, bool nul, QStringList& names, QString& error);

// The shard-th (1 to shards) of shards equal shares of pictures sorted by name: sizes differ
// by one at most, and the shares of 1 to shards together hold every entry exactly once.
QStringList ShareOf(QStringList pictures, int shard, int shards);

} // namespace Quorrel
