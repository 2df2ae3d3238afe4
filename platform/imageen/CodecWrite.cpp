// Stands in for the image library's writers.
// SPDX-License-Identifier: MIT
#include "CodecWrite.h"

#include "CodecFormats.h"
#include "CodecMagick.h"
#include "CodecPngWrite.h"
#include "CodecPostScript.h"
#include "CodecSvg.h"
#include "CodecWebpWrite.h"
#include "Exceptions.h"

#include <QImageWriter>
#include <QSaveFile>

namespace Platform {

namespace {

// Qt's name for the format of this extension: the extension itself when Qt has a writer of
// that name (pgm, pbm, jpg ...), else the format's own name.
QByteArray qtWriterName(const TCodecFormat& format, const QString& extension)
{
    const QByteArray ext = extension.toLower().toLatin1();
    if (format.extensions.contains(extension.toLower())
        && QImageWriter::supportedImageFormats().contains(ext))
        return ext;
    return format.qtName;
}

QByteArray encodeToBytes(const TCodecFormat& format, const QImage& image, const QString& extension,
    const TPictureInfo& info, QString& error)
{
    QByteArray bytes;
    switch (format.fileType) {
    case ioWebP:
        return EncodeWebp(image, info, error);
    case ioPS:
        bytes = PostScriptImage(image, extension.compare(QLatin1String("eps"), Qt::CaseInsensitive) == 0);
        break;
    case ioPDF:
        bytes = PdfImage(image);
        break;
    case ioSVG:
        bytes = SvgImage(image);
        break;
    default:
        return MagickEncode(image, format.magickName, error);
    }
    if (bytes.isEmpty())
        error = QStringLiteral("The %1 writer failed").arg(format.extensions.first().toUpper());
    return bytes;
}

[[noreturn]] void fail(const QString& fileName, const QString& reason)
{
    throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, reason));
}

// The formats written by our own writers (threaded PNG deflate, libwebp) rather than Qt's.
bool ownWriter(int fileType)
{
    return fileType == ioPNG || fileType == ioWebP;
}

} // namespace

void EncodePicture(const QImage& image, const QString& fileName, int fileType, const TPictureInfo& info)
{
    const TCodecFormat* format = CodecOfFileType(fileType);
    if (!format || format->writer == TCodecLibrary::None)
        fail(fileName, QStringLiteral("this format cannot be written"));
    if (image.isNull())
        fail(fileName, QStringLiteral("there is no picture"));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        fail(fileName, file.errorString());
    const QString extension = ExtensionOf(fileName);
    if (format->fileType == ioPNG) {
        QString error;
        if (!WritePng(image, &file, info, error)) {
            file.cancelWriting();
            fail(fileName, error);
        }
    } else if (format->writer == TCodecLibrary::Qt && !format->qtName.isEmpty() && !ownWriter(fileType)) {
        QImageWriter writer(&file, qtWriterName(*format, extension));
        if (!writer.write(image)) {
            file.cancelWriting();
            fail(fileName, writer.errorString());
        }
    } else {
        QString error;
        const QByteArray bytes = encodeToBytes(*format, image, extension, info, error);
        if (bytes.isEmpty() || file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            fail(fileName, error.isEmpty() ? file.errorString() : error);
        }
    }
    if (!file.commit())
        fail(fileName, file.errorString());
}

} // namespace Platform
