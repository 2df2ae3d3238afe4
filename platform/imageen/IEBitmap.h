// Stands in for the image library's bitmap.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"
#include "Resampler.h"

#include <QImage>

namespace Platform {

enum TIEPixelFormat {
    ie24RGB, // three 8-bit channels, no alpha
    ie32RGB, // four 8-bit channels with alpha (as a format read back: any layout with alpha)
};

// A bitmap held in a QImage. A picture assigned keeps its own layout when it has 8 or 16 bits a
// channel (colour or grey, with or without alpha); others become 24-bit RGB (Format_RGB888) or
// 32-bit RGBA (Format_ARGB32), the formats Allocate makes. Copies share pixels until one of them
// is written to.
class TIEBitmap
{
public:
    TIEBitmap() = default;
    TIEBitmap(int width, int height, TIEPixelFormat format = ie24RGB);
    explicit TIEBitmap(QImage image);

    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    bool IsEmpty() const { return m_image.isNull(); }
    TIEPixelFormat PixelFormat() const;

    // Changes the size and format; the pixels are not kept.
    void Allocate(int width, int height, TIEPixelFormat format = ie24RGB);
    void Assign(const TIEBitmap& source) { m_image = source.m_image; }
    void Assign(const QImage& source);
    void Fill(QRgb color);

    // Copies rectWidth x rectHeight pixels from (srcX, srcY) of this bitmap to (dstX, dstY) of
    // dest, replacing them; alpha is not copied and parts outside either bitmap are skipped.
    void CopyToEx(
        TIEBitmap& dest, int srcX, int srcY, int dstX, int dstY, int rectWidth, int rectHeight) const;

    // Resizes in place to exactly newWidth x newHeight with filter.
    void Resample(int newWidth, int newHeight, TResampleFilter filter);

    const QImage& Image() const { return m_image; }
    QImage& Image() { return m_image; }

    // The name of the file the bitmap was read from, when known.
    QString FileName;
    // What the file held beside the pixels (metadata, profile, encoding), written back on save.
    TPictureInfo Info;

private:
    QImage m_image;
};

} // namespace Platform
