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

namespace Quorrel {

QStringList WithAbsolutePicture(const QStringList& arguments, const QString& baseFolder)
{
    QStringList result = arguments;
    for (qsizetype i = 1; i < result.size(); ++i) {
        if (result[i].startsWith(QLatin1Char('-')))
            continue;
        if (!result[i].trimmed().isEmpty())
            result[i] = AbsolutePicturePath(result[i], baseFolder);
        break;
    }
    return result;
}

} // namespace Quorrel
