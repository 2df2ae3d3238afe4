// SPDX-License-Identifier: MIT
#include "BandDisplay.h"

#include "DisplayScale.h"
#include "PictureLayout.h"

#include <QColorSpace>

#include <algorithm>
#include <cmath>

namespace Quorrel {

namespace {

// The master as the display stretches it: in its own layout (Platform::OwnLayout), alpha and grey kept, with 16
// bits a channel reduced to 8 (the screen shows no more).
QImage displayLayout(const QImage& master)
{
    QImage::Format format = Platform::OwnLayout(master);
    switch (format) {
    case QImage::Format_Grayscale16:
        format = QImage::Format_Grayscale8;
        break;
    case QImage::Format_RGBX64:
        format = QImage::Format_RGB888;
        break;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        // Premultiplied, as the view paints it: reduced and stretched by the plain passes,
        // which on premultiplied colour weigh it by alpha all the same.
        format = QImage::Format_ARGB32_Premultiplied;
        break;
    default:
        break;
    }
    return master.format() == format ? master : master.convertToFormat(format);
}

} // namespace

const QImage& BandDisplay::inDisplayLayout(const QImage& master)
{
    if (m_layoutKey != master.cacheKey()) {
        m_layout = {};
        m_layout = displayLayout(master);
        m_layoutKey = master.cacheKey();
    }
    return m_layout;
}

const QImage& BandDisplay::narrowed(const QImage& master, int width)
{
    ++m_uses;
    for (Narrowed& slot : m_narrowed)
        if (slot.masterKey == master.cacheKey() && slot.image.width() == width) {
            slot.lastUse = m_uses;
            return slot.image;
        }
    // The copy used longest ago makes room.
    Narrowed& slot = *std::min_element(m_narrowed.begin(), m_narrowed.end(),
        [](const Narrowed& a, const Narrowed& b) { return a.lastUse < b.lastUse; });
    slot.image = {};
    slot.image = Platform::DisplayCopy(inDisplayLayout(master), QSize(width, master.height()));
    slot.image.setColorSpace(master.colorSpace());
    slot.masterKey = master.cacheKey();
    slot.lastUse = m_uses;
    return slot.image;
}

QImage BandDisplay::band(const QImage& master, BandRows rows, QSize target)
{
    rows = ClampBand(rows.top, rows.bottom, master.height());
    if (master.isNull() || rows.isEmpty() || target.isEmpty() || target.width() >= master.width())
        return {};
    const QImage& narrow = narrowed(master, target.width());
    const QImage band = RowsView(narrow, rows.top, rows.rows());
    if (band.isNull())
        return {};
    QImage shown = Platform::DisplayCopy(band, target);
    shown.setColorSpace(master.colorSpace());
    return shown;
}

QImage BandDisplay::result(const QImage& master, BandRows rows, int scale, QSize target)
{
    if (master.isNull() || target.isEmpty() || target.width() >= master.width())
        return {};
    BandStretcher::Preview stretched;
    if (!m_stretcher.stretch(narrowed(master, target.width()), rows.top, rows.bottom, scale, stretched))
        return {};
    return Platform::DisplayCopy(stretched.result, target);
}

QImage BandDisplay::columnsFor(const QImage& master, QSize target, QRect source, QRect& columns)
{
    // Reduced across to the width the whole master would have at target's scale.
    const double across = std::min(1.0, double(target.width()) / source.width());
    const int width = std::max(1, int(std::lround(master.width() * across)));
    const QImage& narrow = width >= master.width() ? inDisplayLayout(master) : narrowed(master, width);
    // Exactly as many columns as target has where the copy is reduced, so that only the rows
    // are reduced after the stretch.
    const int wanted = across < 1.0 ? std::min(target.width(), narrow.width()) : source.width();
    const int left = std::clamp(int(std::lround(source.left() * across)), 0, narrow.width() - wanted);
    const int right = left + wanted;
    columns = QRect(left, 0, right - left, narrow.height());
    // A view of those columns: the same rows, starting further in.
    const int bytes = narrow.depth() / 8;
    QImage view(narrow.constBits() + qsizetype(left) * bytes, right - left, narrow.height(), narrow.bytesPerLine(),
        narrow.format());
    view.setColorSpace(master.colorSpace());
    return view;
}

QImage BandDisplay::bandPart(const QImage& master, BandRows rows, QSize target, QRect source)
{
    rows = ClampBand(rows.top, rows.bottom, master.height());
    source = source.intersected(QRect(0, 0, master.width(), rows.rows()));
    if (master.isNull() || rows.isEmpty() || target.isEmpty() || source.isEmpty())
        return {};
    QRect columns;
    const QImage part = columnsFor(master, target, source, columns);
    const QImage band = RowsView(part, rows.top + source.top(), source.height());
    if (band.isNull())
        return {};
    QImage shown = Platform::DisplayCopy(band, target);
    if (shown.constBits() == band.constBits())
        shown = band.copy();
    shown.setColorSpace(master.colorSpace());
    return shown;
}

QImage BandDisplay::resultPart(const QImage& master, BandRows rows, int scale, QSize target, QRect source)
{
    const int height = StretchedHeight(master.height(), rows.top, rows.bottom, scale);
    source = source.intersected(QRect(0, 0, master.width(), height));
    if (master.isNull() || target.isEmpty() || source.isEmpty())
        return {};
    QRect columns;
    const QImage part = columnsFor(master, target, source, columns);
    BandStretcher::Preview stretched;
    if (!m_stretcher.stretch(part, rows.top, rows.bottom, scale, stretched))
        return {};
    const QImage visible = RowsView(stretched.result, source.top(), source.height());
    if (visible.isNull())
        return {};
    QImage shown = Platform::DisplayCopy(visible, target);
    if (shown.constBits() == visible.constBits())
        shown = visible.copy();
    return shown;
}

} // namespace Quorrel
