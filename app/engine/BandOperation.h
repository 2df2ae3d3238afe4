// SPDX-License-Identifier: MIT
#pragma once

#include "BandDisplay.h"
#include "BandStretch.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace Quorrel {

// The one thing Quorrel does to a picture: the band of rows [top, bottom) resampled vertically
// to `scale` percent of its height, the rows above and below kept. A value: the document holds
// the current one, undo steps keep theirs, the batch mode builds one per picture. It knows the
// size of its result without making it, makes it at full size (BandStretcher) and at a view's
// size (BandDisplay); all of them hold the rows within the picture the same way.
class BandOperation
{
public:
    static constexpr int kMinScale = 1;
    static constexpr int kMaxScale = 300;
    static constexpr int kDefaultScale = 90;
    // percent held within kMinScale..kMaxScale.
    static int clampScale(int percent);
    // "1 to 300 percent", for the texts that tell the range.
    static QString scaleRangeText();

    // No band, at the default scale.
    BandOperation() = default;
    // The band of rows [top, bottom) at percent (clamped to the scale range). The rows are
    // held within a picture only when the operation meets one.
    BandOperation(int top, int bottom, int percent);

    int top() const { return m_top; }
    int bottom() const { return m_bottom; }
    int scale() const { return m_scale; }
    bool hasBand() const { return m_bottom > m_top; }
    BandOperation withScale(int percent) const { return { m_top, m_bottom, percent }; }
    BandOperation withoutBand() const { return { 0, 0, m_scale }; }
    bool operator==(const BandOperation&) const = default;

    // The band's rows in a picture `height` rows high.
    BandRows rowsIn(int height) const { return ClampBand(m_top, m_bottom, height); }
    // Whether the band holds rows in such a picture but none of them is left at this scale.
    bool leavesNoBandRow(int height) const;
    // The band as it is and the whole result, for a picture of size master; empty when the
    // operation makes no picture (no row in the band, or no row at all left).
    QSize bandSize(QSize master) const;
    QSize resultSize(QSize master) const;
    bool makesResult(QSize master) const { return !resultSize(master).isEmpty(); }

    // The band and the result at full size, in the master's own layout (Platform::OwnLayout), into out
    // (see BandStretcher::stretch). False, out untouched, when it makes no picture.
    bool apply(const QImage& master, BandStretcher& stretcher, BandStretcher::Preview& out) const;

    // The band and the result reduced to exactly target for a view, without the full-size
    // result; `source` limits them to those pixels (a zoomed view's visible part). Null where
    // BandDisplay makes none (then the caller reduces the full-size pictures).
    QImage displayBand(BandDisplay& display, const QImage& master, QSize target) const;
    QImage displayResult(BandDisplay& display, const QImage& master, QSize target) const;
    QImage displayBand(BandDisplay& display, const QImage& master, QSize target, QRect source) const;
    QImage displayResult(BandDisplay& display, const QImage& master, QSize target, QRect source) const;

private:
    int m_top = 0;
    int m_bottom = 0;
    int m_scale = kDefaultScale;
};

} // namespace Quorrel
