// SPDX-License-Identifier: MIT
#pragma once

#include "BandStretch.h"

#include <QImage>
#include <QSize>

#include <array>

namespace Quorrel {

// The band and the stretched picture at a view's size, made without the full-size result.
// The master is reduced across to the view's width once (kept while the master and the width
// stay), and the band is stretched in that narrow copy: reducing columns and resampling rows
// are separate linear steps, so the pixels match a reduction of the full-size result up to
// rounding, for the cost of a picture as wide as the view.
class BandDisplay
{
public:
    // The rows of master reduced to exactly target, as Platform::DisplayCopy of those rows (8
    // bits a channel, alpha kept) would make them. Null when target is not narrower than master: reducing
    // the full-size pictures costs no more than this then.
    QImage band(const QImage& master, BandRows rows, QSize target);
    // The whole picture with the band stretched to scale percent, reduced to exactly target.
    // Null when target is not narrower than master or the stretch holds no row.
    QImage result(const QImage& master, BandRows rows, int scale, QSize target);

    // The same for the pixels `source` of the band or the result alone (a zoomed view's
    // visible part; rows in the band's or the result's own rows): the master is reduced
    // across only as far as target asks (not at all from 100 % on), and only source's columns
    // are stretched. Null when source lies outside the picture or the stretch holds no row.
    QImage bandPart(const QImage& master, BandRows rows, QSize target, QRect source);
    QImage resultPart(const QImage& master, BandRows rows, int scale, QSize target, QRect source);

private:
    // master in the display's layout (8 bits a channel, alpha and grey kept), converted once a
    // master: a band one row taller asks for another width, and converting a 16-bit picture
    // again for it would cost more than the rest of the click.
    const QImage& inDisplayLayout(const QImage& master);
    // master reduced to width columns, 8 bits a channel, alpha kept.
    const QImage& narrowed(const QImage& master, int width);
    // The columns of the master, reduced across by target's share of source, that source
    // covers; a view into the narrowed copy (or the master), valid until the next call.
    // Sets `columns` to source's columns in it.
    QImage columnsFor(const QImage& master, QSize target, QRect source, QRect& columns);

    struct Narrowed
    {
        qint64 masterKey = 0;
        QImage image;
        quint64 lastUse = 0;
    };
    // The Selection and Final views may differ in width, and the Selection view's width follows
    // the band's height: a copy for each, and one more, so that a band one row taller does not
    // push out the result view's copy.
    std::array<Narrowed, 3> m_narrowed;
    quint64 m_uses = 0;
    // The master itself in the display's layout, also for parts shown from 100 % on.
    qint64 m_layoutKey = 0;
    QImage m_layout;
    BandStretcher m_stretcher;
};

} // namespace Quorrel
