// SPDX-License-Identifier: MIT
// How a picture's rows become a PNG's samples.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace Platform {

// The deepest PNG form of a picture: grey (Grayscale8/16), grey with alpha (an RGBA picture
// whose colour channels are equal in every pixel), RGB or RGBA, at 8 or 16 bits a sample.
class PngWriteLayout
{
public:
    explicit PngWriteLayout(const QImage& source);
    // The layout of a picture of `width` pixels a row in `format` whose rows come one by one
    // (packed with pack()), when that picture's layout holds them as they are, which
    // formatHeldAsIs() tells; greyPixels says what the picture's constructor would have found:
    // whether every pixel's colour channels are equal.
    PngWriteLayout(QImage::Format format, int width, bool greyPixels);
    static bool formatHeldAsIs(QImage::Format format);

    // Null when memory ran out converting the picture (always for a layout of rows).
    bool isNull() const { return m_image.isNull(); }
    const QImage& image() const { return m_image; }
    int colourType() const { return m_colourType; } // IHDR: 0 grey, 2 RGB, 4 grey + alpha, 6 RGBA
    int bitDepth() const { return m_bitDepth; }
    size_t pixelBytes() const { return m_pixelBytes; }
    size_t rowBytes() const { return size_t(m_width) * m_pixelBytes; }
    // Whether row() makes rows in the caller's scratch (else it hands out the scan lines).
    bool packs() const { return m_pack != Pack::AsIs; }

    // Row y's samples as the file stores them (16-bit samples big-endian): the picture's own
    // scan line where it holds them so, else made in scratch, rowBytes() long.
    const uint8_t* row(int y, uint8_t* scratch) const;
    // The same of a line of the layout's format.
    const uint8_t* pack(const uint8_t* line, uint8_t* scratch) const;

private:
    enum class Pack {
        AsIs, // RGB888, RGBA8888, Grayscale8
        Swap16, // Grayscale16, RGBA64: each sample big-endian
        Rgb16, // RGBX64 without its filler
        GreyAlpha8, // RGBA8888 of equal colour channels: the red and alpha samples
        GreyAlpha16, // the same of RGBA64
    };

    // The layout's format for a picture of this format and depth, with or without alpha.
    void choose(QImage::Format format, bool deep, bool alpha);
    void takeGreyAlpha(bool deep);

    QImage m_image;
    QImage::Format m_format = QImage::Format_RGB888;
    int m_width = 0;
    Pack m_pack = Pack::AsIs;
    int m_colourType = 2;
    int m_bitDepth = 8;
    size_t m_pixelBytes = 3;
};

} // namespace Platform
