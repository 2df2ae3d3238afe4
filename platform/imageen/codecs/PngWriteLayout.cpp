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

void PngWriteLayout::choose(QImage::Format format, bool deep, bool alpha)
{
    const auto take = [&](QImage::Format held, Pack pack, int colourType, size_t pixelBytes) {
        m_format = held;
        m_pack = pack;
        m_colourType = colourType;
        m_bitDepth = deep ? 16 : 8;
        m_pixelBytes = pixelBytes;
    };
    if (format == QImage::Format_Grayscale8)
        take(QImage::Format_Grayscale8, Pack::AsIs, 0, 1);
    else if (format == QImage::Format_Grayscale16)
        take(QImage::Format_Grayscale16, Pack::Swap16, 0, 2);
    else if (alpha && deep)
        take(QImage::Format_RGBA64, Pack::Swap16, 6, 8);
    else if (alpha)
        take(QImage::Format_RGBA8888, Pack::AsIs, 6, 4);
    else if (deep)
        take(QImage::Format_RGBX64, Pack::Rgb16, 2, 6);
    else
        take(QImage::Format_RGB888, Pack::AsIs, 2, 3);
}

// Grey with alpha, which Qt holds as RGBA: two samples a pixel, not four.
void PngWriteLayout::takeGreyAlpha(bool deep)
{
    m_pack = deep ? Pack::GreyAlpha16 : Pack::GreyAlpha8;
    m_colourType = 4;
    m_pixelBytes = deep ? 4 : 2;
}

PngWriteLayout::PngWriteLayout(const QImage& source)
    : m_width(source.width())
{
    const bool deep = HasDeepSamples(source);
    const bool alpha = source.hasAlphaChannel();
    choose(source.format(), deep, alpha);
    m_image = source.format() == m_format ? source : source.convertToFormat(m_format);
    if (alpha && !m_image.isNull() && HasGreyPixels(m_image))
        takeGreyAlpha(deep);
}

PngWriteLayout::PngWriteLayout(QImage::Format format, int width, bool greyPixels)
    : m_width(width)
{
    const QImage probe(1, 1, format);
    const bool deep = HasDeepSamples(probe);
    const bool alpha = probe.hasAlphaChannel();
    choose(format, deep, alpha);
    if (alpha && greyPixels)
        takeGreyAlpha(deep);
}

bool PngWriteLayout::formatHeldAsIs(QImage::Format format)
{
    const QImage probe(1, 1, format);
    PngWriteLayout layout(format, 1, false);
    return !probe.isNull() && layout.m_format == format;
}

const uint8_t* PngWriteLayout::row(int y, uint8_t* scratch) const
{
    return pack(m_image.constScanLine(y), scratch);
}

const uint8_t* PngWriteLayout::pack(const uint8_t* line, uint8_t* scratch) const
{
    const auto* wide = reinterpret_cast<const uint16_t*>(line);
    const size_t width = size_t(m_width);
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
