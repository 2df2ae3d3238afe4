// SPDX-License-Identifier: MIT
#include "BandDisplay.h"

#include "DisplayScale.h"

#include <QColorSpace>

namespace Quorrel {

namespace {

// The master's colour as the stretch reads it: 32-bit pixels lose their alpha (the stretch
// keeps the colour of each pixel and drops its alpha), other formats become 24-bit.
QImage colourOnly(const QImage& master)
{
    switch (master.format()) {
    case QImage::Format_RGB888:
        return master;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return RowsView(master, 0, master.height(), QImage::Format_RGB32);
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return RowsView(master, 0, master.height(), QImage::Format_RGBX8888);
    default:
        return master.convertToFormat(QImage::Format_RGB888);
    }
}

} // namespace

const QImage& BandDisplay::narrowed(const QImage& master, int width)
{
    for (const Narrowed& slot : m_narrowed)
        if (slot.masterKey == master.cacheKey() && slot.image.width() == width)
            return slot.image;
    Narrowed& slot = m_narrowed[m_nextSlot];
    m_nextSlot = (m_nextSlot + 1) % m_narrowed.size();
    slot.image = Platform::DisplayCopy(colourOnly(master), QSize(width, master.height()));
    slot.image.setColorSpace(master.colorSpace());
    slot.masterKey = master.cacheKey();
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

} // namespace Quorrel
