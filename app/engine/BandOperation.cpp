// SPDX-License-Identifier: MIT
#include "BandOperation.h"

#include <algorithm>

namespace Quorrel {

int BandOperation::clampScale(int percent)
{
    return std::clamp(percent, kMinScale, kMaxScale);
}

QString BandOperation::scaleRangeText()
{
    return QStringLiteral("%1 to %2 percent").arg(kMinScale).arg(kMaxScale);
}

BandOperation::BandOperation(int top, int bottom, int percent)
    : m_top(top)
    , m_bottom(bottom)
    , m_scale(clampScale(percent))
{
}

bool BandOperation::leavesNoBandRow(int height) const
{
    const BandRows rows = rowsIn(height);
    return !rows.isEmpty() && NewBandHeight(rows.rows(), m_scale) == 0;
}

QSize BandOperation::bandSize(QSize master) const
{
    if (!makesResult(master))
        return {};
    return { master.width(), rowsIn(master.height()).rows() };
}

QSize BandOperation::resultSize(QSize master) const
{
    if (master.isEmpty())
        return {};
    const int height = StretchedHeight(master.height(), m_top, m_bottom, m_scale);
    return height > 0 ? QSize(master.width(), height) : QSize();
}

bool BandOperation::apply(const QImage& master, BandStretcher& stretcher, BandStretcher::Preview& out) const
{
    return stretcher.stretch(master, m_top, m_bottom, m_scale, out);
}

QImage BandOperation::displayBand(BandDisplay& display, const QImage& master, QSize target) const
{
    return display.band(master, rowsIn(master.height()), target);
}

QImage BandOperation::displayResult(BandDisplay& display, const QImage& master, QSize target) const
{
    return display.result(master, { m_top, m_bottom }, m_scale, target);
}

QImage BandOperation::displayBand(BandDisplay& display, const QImage& master, QSize target, QRect source) const
{
    return display.bandPart(master, rowsIn(master.height()), target, source);
}

QImage BandOperation::displayResult(
    BandDisplay& display, const QImage& master, QSize target, QRect source) const
{
    return display.resultPart(master, { m_top, m_bottom }, m_scale, target, source);
}

} // namespace Quorrel
