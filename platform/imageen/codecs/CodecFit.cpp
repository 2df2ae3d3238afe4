// SPDX-License-Identifier: MIT
#include "CodecFit.h"

#include <QColorSpace>

#include <cstdint>
#include <utility>

namespace Platform {

namespace {

constexpr uint64_t kMax16 = 65535;

// 16-bit sample to 8 bits, to the nearest level.
inline uint8_t to8(uint64_t value)
{
    return uint8_t((value * 255 + kMax16 / 2) / kMax16);
}

// The new pixels with the source's resolution and colour space.
QImage withFactsOf(QImage pixels, const QImage& source)
{
    pixels.setDotsPerMeterX(source.dotsPerMeterX());
    pixels.setDotsPerMeterY(source.dotsPerMeterY());
    pixels.setColorSpace(source.colorSpace());
    return pixels;
}

// The format's name as its dialog entry gives it, without the word "Image": "JPEG", "WebP".
QString nameOf(const TCodecFormat& format)
{
    QString name = format.filter.section(QLatin1String(" ("), 0, 0);
    if (name.endsWith(QLatin1String(" Image")))
        name.chop(6);
    return name;
}

QString noteFor(const TCodecFormat& format, bool composed, bool reduced)
{
    const QString name = nameOf(format);
    if (composed && reduced)
        return QStringLiteral("%1 holds no transparency and 8 bits a channel: composed over white, reduced from 16 bits")
            .arg(name);
    if (composed)
        return QStringLiteral("%1 holds no transparency: composed over white").arg(name);
    if (reduced)
        return QStringLiteral("%1 holds 8 bits a channel: reduced from 16 bits").arg(name);
    return {};
}

} // namespace

bool HasDeepSamples(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_BGR30:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_RGB30:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

namespace {

// Whether test(row, x) holds for some pixel of the picture.
template<class Test>
bool anyPixel(const QImage& pixels, Test test)
{
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* row = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x)
            if (test(row, x))
                return true;
    }
    return false;
}

} // namespace

bool HasGreyPixels(const QImage& image)
{
    // Scanned in the picture's own layout where it is a usual one, without a converted copy.
    const auto colourIn = [](const QImage& pixels, int step) {
        return anyPixel(pixels, [step](const uchar* row, int x) {
            const uchar* p = row + step * x;
            return p[0] != p[1] || p[0] != p[2];
        });
    };
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_RGB888:
        return !colourIn(image, 3);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        // Colour is in the first three bytes of RGBA and the last three of ARGB's words.
        return !anyPixel(image, [argb = image.format() <= QImage::Format_ARGB32_Premultiplied](const uchar* row, int x) {
            const uchar* p = row + 4 * x + (argb && Q_BYTE_ORDER == Q_BIG_ENDIAN ? 1 : 0);
            return p[0] != p[1] || p[0] != p[2];
        });
    default:
        break;
    }
    const QImage wide = image.convertToFormat(QImage::Format_RGBA64);
    return !wide.isNull() && !anyPixel(wide, [](const uchar* row, int x) {
        const auto* p = reinterpret_cast<const uint16_t*>(row) + 4 * x;
        return p[0] != p[1] || p[0] != p[2];
    });
}

bool HasTransparency(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    // Scanned in the picture's own layout where it is a usual one, without a converted copy.
    switch (image.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return anyPixel(image, [](const uchar* row, int x) { return qAlpha(reinterpret_cast<const QRgb*>(row)[x]) != 255; });
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return anyPixel(image, [](const uchar* row, int x) { return row[4 * x + 3] != 255; });
    default: {
        const QImage wide = image.convertToFormat(QImage::Format_RGBA64);
        return anyPixel(wide, [](const uchar* row, int x) { return reinterpret_cast<const uint16_t*>(row)[4 * x + 3] != kMax16; });
    }
    }
}

QImage ComposedOverWhite(const QImage& image, bool keepDeep)
{
    const bool deep = HasDeepSamples(image);
    if (deep) {
        const QImage pixels = image.convertToFormat(QImage::Format_RGBA64);
        QImage out(pixels.size(), keepDeep ? QImage::Format_RGBX64 : QImage::Format_RGB888);
        if (pixels.isNull() || out.isNull())
            return {};
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* in = reinterpret_cast<const uint16_t*>(pixels.constScanLine(y));
            auto* wide = reinterpret_cast<uint16_t*>(out.scanLine(y));
            uint8_t* narrow = out.scanLine(y);
            for (int x = 0; x < pixels.width(); ++x, in += 4) {
                const uint64_t a = in[3];
                for (int c = 0; c < 3; ++c) {
                    const uint64_t v = (in[c] * a + kMax16 * (kMax16 - a) + kMax16 / 2) / kMax16;
                    if (keepDeep)
                        wide[4 * x + c] = uint16_t(v);
                    else
                        narrow[3 * x + c] = to8(v);
                }
                if (keepDeep)
                    wide[4 * x + 3] = uint16_t(kMax16);
            }
        }
        return withFactsOf(std::move(out), image);
    }
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    QImage out(pixels.size(), QImage::Format_RGB888);
    if (pixels.isNull() || out.isNull())
        return {};
    for (int y = 0; y < pixels.height(); ++y) {
        const uint8_t* in = pixels.constScanLine(y);
        uint8_t* row = out.scanLine(y);
        for (int x = 0; x < pixels.width(); ++x, in += 4, row += 3) {
            const unsigned a = in[3];
            for (int c = 0; c < 3; ++c)
                row[c] = uint8_t((in[c] * a + 255 * (255 - a) + 127) / 255);
        }
    }
    return withFactsOf(std::move(out), image);
}

QImage ReducedTo8Bits(const QImage& image)
{
    QImage out;
    if (image.format() == QImage::Format_Grayscale16) {
        out = QImage(image.size(), QImage::Format_Grayscale8);
        if (out.isNull())
            return {};
        for (int y = 0; y < image.height(); ++y) {
            const auto* in = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
            uint8_t* row = out.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                row[x] = to8(in[x]);
        }
    } else {
        const bool alpha = image.hasAlphaChannel();
        const QImage pixels = image.convertToFormat(QImage::Format_RGBA64);
        out = QImage(image.size(), alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        if (pixels.isNull() || out.isNull())
            return {};
        const int channels = alpha ? 4 : 3;
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* in = reinterpret_cast<const uint16_t*>(pixels.constScanLine(y));
            uint8_t* row = out.scanLine(y);
            for (int x = 0; x < pixels.width(); ++x, in += 4, row += channels)
                for (int c = 0; c < channels; ++c)
                    row[c] = to8(in[c]);
        }
    }
    return withFactsOf(std::move(out), image);
}

TFittedPicture FitToFormat(const QImage& image, const TCodecFormat& format)
{
    const bool keepDeep = bool(format.caps & TCodecCap::Deep);
    const bool dropAlpha = image.hasAlphaChannel() && !(format.caps & TCodecCap::Alpha);
    const bool composed = dropAlpha && HasTransparency(image);
    const bool reduced = HasDeepSamples(image) && !keepDeep;
    QImage fitted = image;
    // Opaque pixels come out of the composition as they were.
    if (dropAlpha)
        fitted = ComposedOverWhite(image, keepDeep);
    else if (reduced)
        fitted = ReducedTo8Bits(image);
    return { fitted, noteFor(format, composed, reduced) };
}

} // namespace Platform
