// SPDX-License-Identifier: MIT
#include "BandDisplay.h"

#include "DisplayScale.h"

#include <QColorSpace>

namespace Quorrel {

namespace {

// The rows [top, top + count) of image, sharing its pixels (image must outlive the result).
QImage rowsOf(const QImage& image, int top, int count)
{
    return QImage(image.constBits() + size_t(top) * size_t(image.bytesPerLine()), image.width(), count,
        image.bytesPerLine(), image.format());
}

// The master's colour as the stretch reads it: 32-bit pixels lose their alpha (the stretch
// keeps the colour of each pixel and drops its alpha), other formats become 24-bit.
QImage colourOnly(const QImage& master)
{
    auto same = [&](QImage::Format as) {
        return QImage(master.constBits(), master.width(), master.height(), master.bytesPerLine(), as);
    };
    switch (master.format()) {
    case QImage::Format_RGB888:
        return master;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return same(QImage::Format_RGB32);
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return same(QImage::Format_RGBX8888);
    default:
        return master.convertToFormat(QImage::Format_RGB888);
    }
}

// A reduction to target that owns its pixels even where nothing had to be reduced.
QImage ownedCopy(const QImage& source, QSize target)
{
    QImage reduced = Platform::DisplayCopy(source, target);
    if (reduced.constBits() == source.constBits())
        reduced = source.copy();
    return reduced;
}

} // namespace

const QImage& BandDisplay::narrowed(const QImage& master, int width)
{
    for (const Narrowed& slot : m_narrowed)
        if (slot.masterKey == master.cacheKey() && slot.image.width() == width)
            return slot.image;
    Narrowed& slot = m_narrowed[m_nextSlot];
    m_nextSlot = (m_nextSlot + 1) % m_narrowed.size();
    slot.image = ownedCopy(colourOnly(master), QSize(width, master.height()));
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
    QImage shown = ownedCopy(rowsOf(narrow, rows.top, rows.rows()), target);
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
