// Stands in for the image library's bitmap.
// SPDX-License-Identifier: MIT
#include "IEBitmap.h"

#include "PictureLayout.h"

#include <QColor>

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

QImage::Format qtFormat(TIEPixelFormat format)
{
    return format == ie24RGB ? QImage::Format_RGB888 : QImage::Format_ARGB32;
}

// A picture is kept in its own layout (8 or 16 bits a channel, colour or grey, with or without
// alpha), so that nothing the file held is lost on the way to a copy or a save; palettes and
// packed pixels are converted once.
QImage normalised(QImage image)
{
    if (image.isNull())
        return image;
    const QImage::Format own = OwnLayout(image);
    return own == image.format() ? image : image.convertToFormat(own);
}

} // namespace

TIEBitmap::TIEBitmap(int width, int height, TIEPixelFormat format)
{
    Allocate(width, height, format);
}

TIEBitmap::TIEBitmap(QImage image)
    : m_image(normalised(std::move(image)))
{
}

TIEPixelFormat TIEBitmap::PixelFormat() const
{
    return m_image.hasAlphaChannel() ? ie32RGB : ie24RGB;
}

void TIEBitmap::Allocate(int width, int height, TIEPixelFormat format)
{
    if (width <= 0 || height <= 0) {
        m_image = QImage();
        return;
    }
    m_image = QImage(width, height, qtFormat(format));
}

void TIEBitmap::Assign(const QImage& source)
{
    m_image = normalised(source);
}

void TIEBitmap::Fill(QRgb color)
{
    m_image.fill(color);
}

void TIEBitmap::CopyToEx(
    TIEBitmap& dest, int srcX, int srcY, int dstX, int dstY, int rectWidth, int rectHeight) const
{
    if (m_image.isNull() || dest.m_image.isNull())
        return;
    // Clip the rectangle against both bitmaps.
    if (srcX < 0) {
        dstX -= srcX;
        rectWidth += srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        dstY -= srcY;
        rectHeight += srcY;
        srcY = 0;
    }
    if (dstX < 0) {
        srcX -= dstX;
        rectWidth += dstX;
        dstX = 0;
    }
    if (dstY < 0) {
        srcY -= dstY;
        rectHeight += dstY;
        dstY = 0;
    }
    rectWidth = std::min({ rectWidth, Width() - srcX, dest.Width() - dstX });
    rectHeight = std::min({ rectHeight, Height() - srcY, dest.Height() - dstY });
    if (rectWidth <= 0 || rectHeight <= 0)
        return;

    const QImage src = m_image.format() == dest.m_image.format()
        ? m_image
        : m_image.convertToFormat(dest.m_image.format());
    const int bpp = dest.m_image.depth() / 8;
    const bool keepDestAlpha = dest.m_image.hasAlphaChannel();
    if (keepDestAlpha && dest.m_image.format() != QImage::Format_ARGB32) {
        // Other formats with alpha are rare as a target: pixel by pixel, keeping its alpha.
        for (int y = 0; y < rectHeight; ++y)
            for (int x = 0; x < rectWidth; ++x) {
                QColor colour = src.pixelColor(srcX + x, srcY + y);
                colour.setAlphaF(dest.m_image.pixelColor(dstX + x, dstY + y).alphaF());
                dest.m_image.setPixelColor(dstX + x, dstY + y, colour);
            }
        return;
    }
    for (int y = 0; y < rectHeight; ++y) {
        const uchar* from = src.constScanLine(srcY + y) + size_t(srcX) * bpp;
        uchar* to = dest.m_image.scanLine(dstY + y) + size_t(dstX) * bpp;
        if (!keepDestAlpha) {
            memcpy(to, from, size_t(rectWidth) * bpp);
            continue;
        }
        const auto* s = reinterpret_cast<const QRgb*>(from);
        auto* d = reinterpret_cast<QRgb*>(to);
        for (int x = 0; x < rectWidth; ++x)
            d[x] = (d[x] & 0xFF000000u) | (s[x] & 0x00FFFFFFu);
    }
}

void TIEBitmap::Resample(int newWidth, int newHeight, TResampleFilter filter)
{
    if (newWidth == Width() && newHeight == Height())
        return;
    m_image = Platform::Resample(m_image, newWidth, newHeight, filter);
}

} // namespace Platform
