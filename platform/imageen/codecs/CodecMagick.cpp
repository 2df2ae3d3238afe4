// Stands in for the image library's codecs of the formats Qt lacks, over ImageMagick.
// SPDX-License-Identifier: MIT
#include "CodecMagick.h"

#include "CodecLimits.h"

#include <Magick++.h>

#include <mutex>

namespace Platform {

namespace {

// Debian's policy for ImageMagick: 16384 pixels a side, 128 megapixels, 256 MiB of pixels.
constexpr qint64 kMaxSide = 16384;
constexpr qint64 kMaxArea = 128LL * 1000 * 1000;
constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;
// Past its memory limit ImageMagick keeps pixels in a disk cache, up to this much.
constexpr qint64 kMaxDisk = 1024LL * 1024 * 1024;

void initialiseMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // The same caps wherever the program runs, not only under Debian's policy (which
        // these can only lower): a hostile header then fails in ImageMagick's own checks
        // before its pixel cache is allocated.
        Magick::ResourceLimits::width(kMaxSide);
        Magick::ResourceLimits::height(kMaxSide);
        Magick::ResourceLimits::area(kMaxArea);
        Magick::ResourceLimits::memory(kMaxBytes);
        Magick::ResourceLimits::map(2 * kMaxBytes);
        Magick::ResourceLimits::disk(kMaxDisk);
    });
}

// The size the data's header claims, read without decoding pixels; its coder must accept it.
bool fitsBeforeDecoding(const Magick::Blob& blob, const QByteArray& magickName, QString& error)
{
    Magick::Image probe;
    if (!magickName.isEmpty())
        probe.magick(magickName.toStdString());
    probe.subRange(1);
    probe.ping(blob);
    // The sides first, unsigned as ImageMagick keeps them, so that their product cannot overflow.
    const size_t columns = probe.columns();
    const size_t rows = probe.rows();
    if (columns > size_t(kMaxSide) || rows > size_t(kMaxSide) || columns * rows > size_t(kMaxArea)) {
        error = QStringLiteral(
            "A %1 x %2 picture is past ImageMagick's limits (%3 pixels a side, %4 megapixels)")
                    .arg(columns)
                    .arg(rows)
                    .arg(kMaxSide)
                    .arg(kMaxArea / 1000000);
        return false;
    }
    // ImageMagick keeps a picture past its memory limit in a disk cache, which it fills before
    // it finds that the data runs out: a DDS of a few bytes claiming 100 megapixels takes
    // seconds. Its most compact encoding, DXT1, takes 8 bytes a block of 4 x 4 pixels.
    constexpr qint64 kDdsHeader = 128;
    if (magickName == "DDS"
        && qint64(blob.length()) - kDdsHeader < qint64((columns + 3) / 4) * qint64((rows + 3) / 4) * 8) {
        error = QStringLiteral("The DDS data is cut short");
        return false;
    }
    return FitsDecodeBudget(QSize(int(columns), int(rows)), error);
}

} // namespace

bool FitsMagickLimits(QSize size)
{
    const qint64 w = size.width();
    const qint64 h = size.height();
    // ImageMagick keeps 16-bit channels, four of them, for every pixel.
    return w <= kMaxSide && h <= kMaxSide && w * h <= kMaxArea && w * h * 8 <= kMaxBytes;
}

QImage MagickDecode(const QByteArray& data, const QByteArray& magickName, QString& error)
{
    initialiseMagick();
    try {
        Magick::Blob blob(data.constData(), size_t(data.size()));
        if (!fitsBeforeDecoding(blob, magickName, error))
            return {};
        Magick::Image image;
        if (!magickName.isEmpty())
            image.magick(magickName.toStdString());
        // Only the first picture of a multi-page file is shown; the others are not decoded.
        image.subRange(1);
        image.read(blob);
        const int w = int(image.columns());
        const int h = int(image.rows());
        // The picture's own layout: grey stays grey, more than 8 bits a sample give 16.
        const bool deep = image.depth() > 8;
        const bool grey = !image.matte() && image.colorSpace() == Magick::GRAYColorspace;
        const QImage::Format layout = grey ? (deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8)
                                           : (deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888);
        QImage result(w, h, layout);
        if (result.isNull()) {
            error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(w).arg(h);
            return {};
        }
        const Magick::StorageType storage = deep ? Magick::ShortPixel : Magick::CharPixel;
        if (grey) {
            // Grey rows are padded to four bytes, so they are written one by one.
            for (int y = 0; y < h; ++y)
                image.write(0, ssize_t(y), size_t(w), 1, "R", storage, result.scanLine(y));
            return result;
        }
        // Rows of four samples a pixel need no padding, so the whole picture is written at once.
        image.write(0, 0, size_t(w), size_t(h), "RGBA", storage, result.bits());
        if (image.matte())
            return result;
        if (deep) {
            // ImageMagick wrote every alpha opaque.
            result.reinterpretAsFormat(QImage::Format_RGBX64);
            return result;
        }
        return result.convertToFormat(QImage::Format_RGB888);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return {};
    }
}

QByteArray MagickEncode(const QImage& image, const QByteArray& magickName, QString& error)
{
    initialiseMagick();
    if (!FitsMagickLimits(image.size())) {
        error = QStringLiteral("A %1x%2 picture is too large for the %3 writer")
                    .arg(image.width())
                    .arg(image.height())
                    .arg(QString::fromLatin1(magickName));
        return {};
    }
    try {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        Magick::Image out(
            size_t(rgba.width()), size_t(rgba.height()), "RGBA", Magick::CharPixel, rgba.constBits());
        out.matte(image.hasAlphaChannel());
        out.magick(magickName.toStdString());
        // DDS compresses to DXT blocks by default, which changes the pixels.
        if (magickName == "DDS")
            out.defineValue("dds", "compression", "none");
        // ImageMagick stores the rows top first but, for a picture of no stated orientation,
        // marks a Targa file as bottom first: other readers would show it upside down.
        if (magickName == "TGA")
            out.orientation(Magick::TopLeftOrientation);
        Magick::Blob blob;
        out.write(&blob);
        return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return {};
    }
}

} // namespace Platform
