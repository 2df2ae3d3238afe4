// SPDX-License-Identifier: MIT
#include "BatchNames.h"

#include "CodecFormats.h"

#include <QDir>
#include <QFileInfo>

namespace Quorrel {

namespace {

using Platform::TCodecFormat;

const TCodecFormat* writerOf(const QString& extension)
{
    const TCodecFormat* format = Platform::CodecOfExtension(extension);
    return format && format->writer != Platform::TCodecLibrary::None ? format : nullptr;
}

QString extensionFor(const BatchOptions& options, const QString& picture, int decodedFileType)
{
    if (!options.format.isEmpty())
        return options.format;
    QString own = QFileInfo(picture).suffix();
    if (writerOf(own))
        return own;
    const TCodecFormat* decoded = Platform::CodecOfFileType(decodedFileType);
    if (decoded && decoded->writer != Platform::TCodecLibrary::None)
        return decoded->extensions.first();
    return QStringLiteral("png");
}

} // namespace

bool OutputIsFolder(const BatchOptions& options)
{
    return !options.output.isEmpty()
        && (options.output.endsWith(QLatin1Char('/')) || QFileInfo(options.output).isDir());
}

QString CheckOutput(const BatchOptions& options)
{
    if (options.output.isEmpty())
        return {};
    const QFileInfo output(options.output);
    if (OutputIsFolder(options)) {
        if (output.exists() && !output.isDir())
            return QStringLiteral("--output %1 is a file, not a folder").arg(options.output);
        return {};
    }
    if (options.pictures.size() > 1)
        return QStringLiteral("--output %1 is no folder, but %2 pictures need a folder "
                              "(end the name with \"/\" to make one)")
            .arg(options.output)
            .arg(options.pictures.size());
    const TCodecFormat* byName = writerOf(output.suffix());
    if (options.format.isEmpty() && !byName)
        return QStringLiteral("--output %1: its extension names no format Quorrel writes; "
                              "give one, or --format")
            .arg(options.output);
    if (!options.format.isEmpty() && byName && byName != writerOf(options.format))
        return QStringLiteral("--output %1 and --format %2 ask for different formats")
            .arg(options.output, options.format);
    return {};
}

OutputTarget OutputFor(const BatchOptions& options, const QString& picture, int decodedFileType)
{
    OutputTarget target;
    QString extension;
    if (!options.output.isEmpty() && !OutputIsFolder(options)) {
        target.path = options.output;
        extension = options.format.isEmpty() ? QFileInfo(options.output).suffix() : options.format;
    } else {
        const QFileInfo source(picture);
        extension = extensionFor(options, picture, decodedFileType);
        QString name = source.completeBaseName();
        if (name.isEmpty())
            name = source.fileName();
        const bool beside = options.output.isEmpty();
        if (beside)
            name += QStringLiteral("-stretched");
        const QDir folder(beside ? source.path() : options.output);
        target.path = QDir::cleanPath(folder.filePath(name + QLatin1Char('.') + extension));
    }
    target.fileType = writerOf(extension) ? writerOf(extension)->fileType : Platform::ioPNG;
    return target;
}

} // namespace Quorrel
