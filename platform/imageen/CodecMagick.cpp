// Stands in for the image library's codecs of the formats Qt lacks, over ImageMagick.
// SPDX-License-Identifier: MIT
#include "CodecMagick.h"

#include <Magick++.h>

#include <mutex>

namespace Platform {

namespace {

// Debian's policy for ImageMagick: 16384 pixels a side, 128 megapixels, 256 MiB of pixels.
constexpr qint64 kMaxSide = 16384;
constexpr qint64 kMaxArea = 128LL * 1000 * 1000;
constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;

void initialiseMagick()
{
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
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
        Magick::Image image;
        if (!magickName.isEmpty())
            image.magick(magickName.toStdString());
        image.read(blob);
        const int w = int(image.columns());
        const int h = int(image.rows());
        QImage result(w, h, QImage::Format_RGBA8888);
        if (result.isNull()) {
            error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(w).arg(h);
            return {};
        }
        // Rows of four bytes a pixel need no padding, so the whole picture is written at once.
        image.write(0, 0, size_t(w), size_t(h), "RGBA", Magick::CharPixel, result.bits());
        return image.matte() ? result : result.convertToFormat(QImage::Format_RGB888);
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
        Magick::Blob blob;
        out.write(&blob);
        return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return {};
    }
}

} // namespace Platform
