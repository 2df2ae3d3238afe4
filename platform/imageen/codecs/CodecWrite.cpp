// Stands in for the image library's writers.
// SPDX-License-Identifier: MIT
#include "CodecWrite.h"

#include "CodecFit.h"
#include "CodecFormats.h"
#include "CodecJpegWrite.h"
#include "CodecMagick.h"
#include "CodecMetadata.h"
#include "CodecPngWrite.h"
#include "IccChunks.h"
#include "PictureStore.h"
#include "Exceptions.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>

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

// The quality a WebP is written at when the user chose none (Qt's writer would take 75).
constexpr int kDefaultWebpQuality = 90;

QByteArray encodeWithQt(const TCodecFormat& format, const QImage& image, const QString& extension,
    const TPictureInfo& info, QString& error)
{
    QImage picture = image;
    // The source's profile is written as it came, by the metadata step: not a second time by
    // Qt from the bitmap's colour space.
    if (!info.icc.isEmpty())
        picture.setColorSpace(QColorSpace());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, qtWriterName(format, extension));
    // Qt's WebP writer stores quality 100 without loss.
    if (format.fileType == ioWebP)
        writer.setQuality(WriteQuality(info, info.lossless ? 100 : kDefaultWebpQuality));
    if (!writer.write(picture)) {
        error = writer.errorString();
        return {};
    }
    return buffer.data();
}

QByteArray encodeToBytes(
    const TCodecFormat& format, const QImage& image, const QString& extension, const TPictureInfo& info, QString& error)
{
    if (!format.encode) {
        if (format.writer == TCodecLibrary::Qt && !format.qtName.isEmpty())
            return encodeWithQt(format, image, extension, info, error);
        return MagickEncode(image, format.magickName, error);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const TWriteOutcome outcome = format.encode(image, &buffer, { info, extension });
    if (outcome.written && !bytes.isEmpty())
        return bytes;
    error = outcome.error.isEmpty() ? QStringLiteral("The %1 writer failed").arg(format.extensions.first().toUpper())
                                    : outcome.error;
    return {};
}

// Formats whose files keep EXIF, XMP and the profile: exiv2 writes them into the encoded bytes,
// except where the format's own library has written them already.
bool takesMetadata(const TCodecFormat& format)
{
    return format.caps & TCodecCap::Metadata && format.writer != TCodecLibrary::Own;
}

} // namespace

TPictureInfo MetadataForWriting(const TPictureInfo& info, QImage::Format fitted)
{
    // The pixels are upright by now: the metadata says so, and its thumbnail goes.
    TPictureInfo saving = MetadataForSaving(info);
    // A grey picture is written grey: a colour profile would not describe it (readers drop or
    // refuse it), so it goes.
    const bool grey = fitted == QImage::Format_Grayscale8 || fitted == QImage::Format_Grayscale16;
    if (grey && saving.icc.size() >= 20 && saving.icc.mid(16, 4) != "GRAY")
        saving.icc.clear();
    return saving;
}

QByteArray EncodePictureBytes(const QImage& image, int fileType, const QString& extension, const TPictureInfo& info,
    QString& error, QString* note)
{
    const TCodecFormat* format = CodecOfFileType(fileType);
    if (!format || format->writer == TCodecLibrary::None) {
        error = QStringLiteral("This format cannot be written");
        return {};
    }
    const TFittedPicture fitted = FitToFormat(image, *format);
    if (fitted.image.isNull()) {
        error = QStringLiteral("Not enough memory to write the picture");
        return {};
    }
    const TPictureInfo saving = MetadataForWriting(info, fitted.image.format());
    QByteArray bytes = encodeToBytes(*format, fitted.image, extension, saving, error);
    if (!bytes.isEmpty() && takesMetadata(*format))
        bytes = EmbedMetadata(bytes, saving, image.size());
    if (bytes.isEmpty() && error.isEmpty())
        error = QStringLiteral("The %1 writer failed").arg(format->extensions.first().toUpper());
    if (note && !bytes.isEmpty())
        *note = fitted.note;
    return bytes;
}

void EncodePicture(const QImage& image, const QString& fileName, int fileType, const TPictureInfo& info)
{
    TWriteOptions options;
    options.fileType = fileType;
    const TStoreOutcome written = WritePicture(image, fileName, info, options);
    if (!written.succeeded())
        throw Exception(written.message());
}

QByteArray ClipboardPng(const QImage& image, const QByteArray& icc)
{
    const QByteArray profile = icc.isEmpty() && image.colorSpace().isValid() ? image.colorSpace().iccProfile() : icc;
    // Our writer keeps alpha, 16 bits and grey, and writes no profile of its own.
    QString error;
    const QByteArray png = PngEncode(image, error);
    if (png.isEmpty())
        return {};
    if (profile.isEmpty())
        return png;
    const QByteArray profiled = PngWithIcc(png, profile);
    return profiled.isEmpty() ? png : profiled;
}

} // namespace Platform
