// SPDX-License-Identifier: MIT
#include "Korvex.SVG.Funcs.h"

#include "Korvex.Helpers.h"
#include "Korvex.ImageEn.Helpers.h"
#include "CodecSvgRead.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QPainter>
#include <QSvgRenderer>

namespace Korvex {

namespace {

QRgb rgbOfColor(quint32 color)
{
    // A colour value keeps red in its lowest byte, then green, then blue.
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Scaled to fit the box keeping its shape, enlargement allowed, each side rounded to the
// nearest (halves to even) as every size fitting in the library is.
QSize fitted(QSize size, QSize box)
{
    return TSizeHelper::NewSize(size, box.width(), box.height());
}

} // namespace

TAdvSVGBitmap::TAdvSVGBitmap(const QByteArray& data)
{
    // Drawn from these bytes alone: what the picture refers to outside itself is left out.
    QString error;
    const QByteArray selfContained = Platform::SelfContainedSvg(data, error);
    if (selfContained.isEmpty())
        throw Platform::Exception(error);
    m_renderer = std::make_unique<QSvgRenderer>(selfContained);
    if (!m_renderer->isValid())
        throw Platform::Exception(QStringLiteral("Not an SVG picture"));
}

TAdvSVGBitmap::~TAdvSVGBitmap() = default;

QSize TAdvSVGBitmap::Size() const
{
    return m_renderer->defaultSize();
}

void TAdvSVGBitmap::Draw(QPainter& painter, const QRectF& bounds) const
{
    m_renderer->render(&painter, bounds);
}

std::unique_ptr<TAdvSVGBitmap> LoadSVG(Platform::TStream* s)
{
    if (!s)
        return nullptr;
    try {
        s->SetPosition(0);
        return std::make_unique<TAdvSVGBitmap>(s->ReadBytes(s->Size()));
    } catch (const Platform::Exception&) {
        return nullptr;
    }
}

bool RenderSVG2BMP(const TAdvSVGBitmap* svg, QImage& bmp, quint32 background, quint32 transparencyColor)
{
    if (!svg)
        return false;
    const QSize own = svg->Size();
    if (own.isEmpty() || bmp.isNull())
        return false;
    const QSize size = fitted(own, bmp.size());
    const QRect r(QPoint((bmp.width() - size.width()) / 2, (bmp.height() - size.height()) / 2), size);
    const bool transparent = background == clNone;
    bmp = bmp.convertToFormat(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    if (bmp.isNull())
        return false;
    const QRgb key = rgbOfColor(transparent ? transparencyColor : background);
    {
        QPainter painter(&bmp);
        if (!painter.isActive())
            return false;
        painter.fillRect(r, QColor(key));
        svg->Draw(painter, r);
    }
    if (transparent) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(bmp.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                if (row[x] == key)
                    row[x] = 0;
        }
    }
    return true;
}

bool RenderSVG2IMG(const TAdvSVGBitmap* svg, TImageEnView& img, quint32 background, quint32 transparencyColor)
{
    if (!svg || svg->Size().isEmpty())
        return false;
    // The view draws no border, so its client area is its whole size.
    const QSize size = fitted(svg->Size(), img.ClientSize());
    if (size.isEmpty())
        return false;
    QImage bmp(size, QImage::Format_RGB888);
    if (!RenderSVG2BMP(svg, bmp, background, transparencyColor))
        return false;
    img.Assign(bmp);
    return true;
}

bool RenderSVG2IMG(Platform::TStream* s, TImageEnView& img, quint32 background, quint32 transparencyColor)
{
    const std::unique_ptr<TAdvSVGBitmap> svg = LoadSVG(s);
    return RenderSVG2IMG(svg.get(), img, background, transparencyColor);
}

} // namespace Korvex
