// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Quorrel {

// A path as the program keeps it: absolute and clean, resolved against baseFolder (the folder
// of the process that named it) when relative. A blank path stays empty.
QString AbsolutePicturePath(const QString& path, const QString& baseFolder);
// The same against this process's current folder.
QString AbsolutePicturePath(const QString& path);

} // namespace Quorrel
