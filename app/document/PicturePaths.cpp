// SPDX-License-Identifier: MIT
#include "PicturePaths.h"

#include <QDir>

namespace Quorrel {

QString AbsolutePicturePath(const QString& path, const QString& baseFolder)
{
    if (path.trimmed().isEmpty())
        return {};
    return QDir::cleanPath(QDir(baseFolder).absoluteFilePath(path));
}

QString AbsolutePicturePath(const QString& path)
{
    return AbsolutePicturePath(path, QDir::currentPath());
}

} // namespace Quorrel
