// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

class QSvgRenderer;

namespace Platform {
class TStream;
}

namespace Korvex {

class TImageEnView;

// An SVG picture: its document and a renderer over it.
class TAdvSVGBitmap
{
public:
    // Raises Platform::Exception when data is not a drawable SVG document.
    explicit TAdvSVGBitmap(const QByteArray& data);
    ~TAdvSVGBitmap();

    // The picture's own size; empty when it has none.
    QSize Size() const;
    void Draw(QPainter& painter, const QRectF& bounds) const;

private:
    std::unique_ptr<QSvgRenderer> m_renderer;
};

// A new SVG picture read from the whole stream; nothing when it cannot be read.
std::unique_ptr<TAdvSVGBitmap> LoadSVG(Platform::TStream* s);
// Draws svg centred into bmp, fitted and keeping its aspect ratio. Background clNone gives a
// transparent background: the picture is drawn over transparencyColor, whose pixels then
// become transparent black. False when the picture has no size or drawing fails.
bool RenderSVG2BMP(const TAdvSVGBitmap* svg, QImage& bmp, quint32 background, quint32 transparencyColor);
// Draws svg into a new bitmap fitted to the view and assigns it to the view.
bool RenderSVG2IMG(
    const TAdvSVGBitmap* svg, TImageEnView& img, quint32 background, quint32 transparencyColor);
bool RenderSVG2IMG(Platform::TStream* s, TImageEnView& img, quint32 background, quint32 transparencyColor);

} // namespace Korvex
