// Stands in for the image library's readers.
// SPDX-License-Identifier: MIT
#include "CodecRead.h"

#include "CodecFormats.h"
#include "CodecMagick.h"

#include <QIODevice>
#include <QImageReader>

namespace Platform {

namespace {

QImage decodeWithQt(QIODevice* device, qint64 start, const QByteArray& qtName, QString& error)
{
    device->seek(start);
    QImageReader reader(device, qtName);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        error = reader.errorString();
    return image;
}

QImage decodeWithMagick(QIODevice* device, qint64 start, const QByteArray& magickName, QString& error)
{
    device->seek(start);
    return MagickDecode(device->readAll(), magickName, error);
}

QImage decodeAs(const TCodecFormat& format, QIODevice* device, qint64 start, QString& error)
{
    QImage image;
    if (format.reader == TCodecLibrary::Qt)
        image = decodeWithQt(device, start, format.qtName, error);
    // ImageMagick also takes the variants Qt's reader of the same format refuses.
    if (image.isNull() && !format.magickName.isEmpty()
        && (format.reader == TCodecLibrary::Qt || format.reader == TCodecLibrary::Magick)) {
        QString magickError;
        image = decodeWithMagick(device, start, format.magickName, magickError);
        if (error.isEmpty())
            error = magickError;
    }
    if (format.reader == TCodecLibrary::None)
        error = QStringLiteral("The %1 format cannot be read").arg(format.extensions.first().toUpper());
    return image;
}

} // namespace

TDecoded DecodePicture(QIODevice* device, int hintType)
{
    TDecoded result;
    if (!device || !device->isReadable()) {
        result.error = QStringLiteral("Nothing to read from");
        return result;
    }
    const qint64 start = device->pos();
    const TCodecFormat* hint = CodecOfFileType(hintType);
    if (hint) {
        result.image = decodeAs(*hint, device, start, result.error);
        if (!result.image.isNull()) {
            result.fileType = hint->fileType;
            return result;
        }
    }
    // The name may lie (a PNG called .jpg) or say nothing: the content decides.
    device->seek(start);
    const int detected = DetectFileType(device);
    const TCodecFormat* format = CodecOfFileType(detected);
    if (format && format != hint) {
        QString error;
        result.image = decodeAs(*format, device, start, error);
        if (!result.image.isNull()) {
            result.fileType = detected;
            result.error.clear();
            return result;
        }
        result.error = error;
    }
    if (result.error.isEmpty())
        result.error = QStringLiteral("Unknown picture format");
    device->seek(start);
    return result;
}

} // namespace Platform
