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
        // After "--" the next argument is the picture even when its name begins with "-": made
        // absolute, it begins with "/" and reads as a name, not a switch.
        if (result[i] == QLatin1String("--")) {
            if (i + 1 < result.size() && !result[i + 1].trimmed().isEmpty())
                result[i + 1] = AbsolutePicturePath(result[i + 1], baseFolder);
            break;
        }
        if (result[i].startsWith(QLatin1Char('-')))
            continue;
        if (!result[i].trimmed().isEmpty())
            result[i] = AbsolutePicturePath(result[i], baseFolder);
        break;
    }
    return result;
}

} // namespace Quorrel
