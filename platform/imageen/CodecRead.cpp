// Stands in for the image library's readers.
// SPDX-License-Identifier: MIT
#include "CodecRead.h"

#include "CodecFormats.h"
#include "CodecJpegRead.h"
#include "CodecLimits.h"
#include "CodecMagick.h"
#include "CodecPngRead.h"
#include "Orientation.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImageReader>

#include <algorithm>

namespace Platform {

qint64 DecodeBudget()
{
    constexpr qint64 kMiB = 1024 * 1024;
    constexpr qint64 kCeiling = 4096 * kMiB;
    const qint64 limit = qint64(QImageReader::allocationLimit()) * kMiB;
    return limit > 0 ? std::min(limit, kCeiling) : kCeiling;
}

bool FitsDecodeBudget(QSize size, QString& error)
{
    if (!size.isValid())
        return true;
    // Sides up to 2^31 - 1 each: their product fits, four times it may not.
    const qint64 budget = DecodeBudget();
    if (qint64(size.width()) * size.height() <= budget / 4)
        return true;
    error = QStringLiteral("The picture claims %1 x %2 pixels, more than the %3 MiB a picture may take")
                .arg(size.width())
                .arg(size.height())
                .arg(budget / (1024 * 1024));
    return false;
}

namespace {

QImage decodeWithQt(QIODevice* device, qint64 start, const QByteArray& qtName, QString& error)
{
    device->seek(start);
    QImageReader reader(device, qtName);
    reader.setAutoTransform(true);
    // The header's claim is checked before any pixel memory is taken: not every Qt decoder
    // applies the allocation limit itself, and a few bytes can claim gigabytes.
    if (!FitsDecodeBudget(reader.size(), error))
        return {};
    QImage image = reader.read();
    if (image.isNull())
        error = reader.errorString();
    return image;
}

QImage decodeWithMagick(QIODevice* device, qint64 start, const QByteArray& magickName, QString& error)
{
    device->seek(start);
    // The whole file is held in memory for ImageMagick; none of its formats is larger than
    // the picture it holds by much, so the budget bounds the file too.
    if (!device->isSequential() && device->size() - start > DecodeBudget()) {
        error = QStringLiteral("The file is larger than the %1 MiB a picture may take")
                    .arg(DecodeBudget() / (1024 * 1024));
        return {};
    }
    return MagickDecode(device->readAll(), magickName, error);
}

// The readers of our own for the formats users open most: straight into the bitmap's pixel
// formats, with metadata. Failed leaves the bytes to Qt and ImageMagick.
TReadOutcome decodeOwn(const TCodecFormat& format, QIODevice* device, qint64 start, TDecoded& result)
{
    device->seek(start);
    TReadOutcome outcome = TReadOutcome::Failed;
    if (format.fileType == ioJPEG)
        outcome = DecodeJpeg(device, result);
    else if (format.fileType == ioPNG)
        outcome = DecodePng(device, result);
    if (outcome == TReadOutcome::Failed)
        result.info = {};
    if (outcome != TReadOutcome::Decoded)
        return outcome;
    // As Qt's readers hand pictures over: upright, with their colour profile.
    if (format.fileType == ioJPEG)
        result.image = Orient(result.image, ExifOrientation(result.info.exif));
    if (!result.info.icc.isEmpty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(result.info.icc);
        if (space.isValid())
            result.image.setColorSpace(space);
    }
    return outcome;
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
        const TReadOutcome own = decodeOwn(*hint, device, start, result);
        if (own == TReadOutcome::Refused)
            return result;
        if (own == TReadOutcome::Failed)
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
        const TReadOutcome own = decodeOwn(*format, device, start, result);
        if (own == TReadOutcome::Refused)
            return result;
        QString error = result.error;
        if (own == TReadOutcome::Failed)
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
