// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace Quorrel {

// A path as the program keeps it: absolute and clean, resolved against baseFolder (the folder
// of the process that named it) when relative. A file URL ("file:///...") names its local file.
// A blank path stays empty.
QString AbsolutePicturePath(const QString& path, const QString& baseFolder);
// The same against this process's current folder.
QString AbsolutePicturePath(const QString& path);

} // namespace Quorrel

namespace Quorrel {

// The program's arguments (argv[0] first) with the picture they name, the first positional
// argument (or the one after "--"), made absolute against baseFolder (a file URL when the name
// holds a double quote, which the forwarded command-line text cannot carry). Switches ("-…")
// and the rest stay as they are, so that a second start forwards a name the first instance can
// open from its own folder.
QStringList WithAbsolutePicture(const QStringList& arguments, const QString& baseFolder);

} // namespace Quorrel
