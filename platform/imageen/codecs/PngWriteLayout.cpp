// SPDX-License-Identifier: MIT
#include "PngWriteLayout.h"

#include "CodecFit.h"

namespace Platform {

namespace {

inline void putBigEndian(uint8_t* out, uint16_t value)
{
    out[0] = uint8_t(value >> 8);
    out[1] = uint8_t(value);
}

} // namespace

PngWriteLayout::PngWriteLayout(const QImage& source)
{
    const bool deep = HasDeepSamples(source);
    const bool alpha = source.hasAlphaChannel();
    const auto take = [&](QImage::Format format, Pack pack, int colourType, size_t pixelBytes) {
        m_image = source.format() == format ? source : source.convertToFormat(format);
        m_pack = pack;
        m_colourType = colourType;
        m_bitDepth = deep ? 16 : 8;
        m_pixelBytes = pixelBytes;
    };
    if (source.format() == QImage::Format_Grayscale8)
        take(QImage::Format_Grayscale8, Pack::AsIs, 0, 1);
    else if (source.format() == QImage::Format_Grayscale16)
        take(QImage::Format_Grayscale16, Pack::Swap16, 0, 2);
    else if (alpha && deep)
        take(QImage::Format_RGBA64, Pack::Swap16, 6, 8);
    else if (alpha)
        take(QImage::Format_RGBA8888, Pack::AsIs, 6, 4);
    else if (deep)
        take(QImage::Format_RGBX64, Pack::Rgb16, 2, 6);
    else
        take(QImage::Format_RGB888, Pack::AsIs, 2, 3);
    // Grey with alpha, which Qt holds as RGBA: two samples a pixel, not four.
    if (alpha && !m_image.isNull() && HasGreyPixels(m_image)) {
        m_pack = deep ? Pack::GreyAlpha16 : Pack::GreyAlpha8;
        m_colourType = 4;
        m_pixelBytes = deep ? 4 : 2;
    }
}

const uint8_t* PngWriteLayout::row(int y, uint8_t* scratch) const
{
    const uint8_t* line = m_image.constScanLine(y);
    const auto* wide = reinterpret_cast<const uint16_t*>(line);
    const size_t width = size_t(m_image.width());
    switch (m_pack) {
    case Pack::AsIs:
        return line;
    case Pack::Swap16:
        for (size_t i = 0; i < rowBytes() / 2; ++i)
            putBigEndian(scratch + 2 * i, wide[i]);
        break;
    case Pack::Rgb16:
        for (size_t x = 0; x < width; ++x)
            for (size_t c = 0; c < 3; ++c)
                putBigEndian(scratch + 6 * x + 2 * c, wide[4 * x + c]);
        break;
    case Pack::GreyAlpha8:
        for (size_t x = 0; x < width; ++x) {
            scratch[2 * x] = line[4 * x];
            scratch[2 * x + 1] = line[4 * x + 3];
        }
        break;
    case Pack::GreyAlpha16:
        for (size_t x = 0; x < width; ++x) {
            putBigEndian(scratch + 4 * x, wide[4 * x]);
            putBigEndian(scratch + 4 * x + 2, wide[4 * x + 3]);
        }
        break;
    }
    return scratch;
}

} // namespace Platform
