// SPDX-License-Identifier: MIT
#include "PicturePaths.h"

#include <QDir>
#include <QUrl>

namespace Quorrel {

QString AbsolutePicturePath(const QString& path, const QString& baseFolder)
{
    if (path.trimmed().isEmpty())
        return {};
    if (path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        const QString local = QUrl(path).toLocalFile();
        return local.isEmpty() ? QString() : QDir::cleanPath(local);
    }
    return QDir::cleanPath(QDir(baseFolder).absoluteFilePath(path));
}

QString AbsolutePicturePath(const QString& path)
{
    return AbsolutePicturePath(path, QDir::currentPath());
}

} // namespace Quorrel

namespace Quorrel {

namespace {

// The command-line text the first instance parses groups blanks with double quotes and has no
// way to write a double quote itself: a name holding one travels as a file URL, percent-encoded.
QString ForwardableName(const QString& path, const QString& baseFolder)
{
    const QString absolute = AbsolutePicturePath(path, baseFolder);
    if (!absolute.contains(QLatin1Char('"')))
        return absolute;
    return QString::fromLatin1(QUrl::fromLocalFile(absolute).toEncoded(QUrl::FullyEncoded));
}

} // namespace

QStringList WithAbsolutePicture(const QStringList& arguments, const QString& baseFolder)
{
    QStringList result = arguments;
    for (qsizetype i = 1; i < result.size(); ++i) {
        // After "--" the next argument is the picture even when its name begins with "-": made
        // absolute, it begins with "/" and reads as a name, not a switch.
        if (result[i] == QLatin1String("--")) {
            if (i + 1 < result.size() && !result[i + 1].trimmed().isEmpty())
                result[i + 1] = ForwardableName(result[i + 1], baseFolder);
            break;
        }
        if (result[i].startsWith(QLatin1Char('-')))
            continue;
        if (!result[i].trimmed().isEmpty())
            result[i] = ForwardableName(result[i], baseFolder);
        break;
    }
    return result;
}

} // namespace Quorrel
