// SPDX-License-Identifier: MIT
// How the document's result is made: not at all on a new band or scale, at the views' size for
// showing (BandDisplay), behind the views on a worker once the band rests, and at once when it
// is asked for before that.
#include "BandDocument.h"

#include "DisplayScale.h"

#include <QThread>

namespace Quorrel {

void BandDocument::recompute()
{
    if (StretchedHeight(m_master.height(), m_band.Top, m_band.Bottom, m_scale) == 0) {
        dropResult();
        return;
    }
    const bool wasEdited = isEdited();
    // The previous result's buffers go back to the stretcher for the one made next.
    m_bandPicture = {};
    m_result = {};
    m_hasResult = true;
    m_resultPending = true;
    m_resultWritten = false;
    resultMoved();
    Q_EMIT resultChanged();
    if (wasEdited != isEdited())
        Q_EMIT editedChanged(isEdited());
}

void BandDocument::resultMoved()
{
    ++m_generation;
    if (m_resultPending)
        m_makeTimer.start();
    else
        m_makeTimer.stop();
}

void BandDocument::startMaking()
{
    if (!m_resultPending || m_maker)
        return;
    auto making = std::make_shared<BandStretcher::Preview>();
    const quint64 generation = m_generation;
    // The worker has the stretcher to itself while it runs (makeResult waits for it first), so
    // that the buffers of earlier results are reused: a new band then frees no large picture.
    QThread* maker = QThread::create(
        [making, stretcher = &m_stretcher, master = m_master, band = m_band, scale = m_scale] {
            stretcher->stretch(master, band.Top, band.Bottom, scale, *making);
        });
    m_maker = maker;
    m_making = making;
    m_makingGeneration = generation;
    connect(maker, &QThread::finished, this, [this, maker, making, generation] {
        // One worker at a time: this is the one the document knows.
        m_maker = nullptr;
        m_making.reset();
        maker->deleteLater();
        const bool wasDue = m_resultPending && generation == m_generation;
        takeMade(generation, *making);
        if (wasDue && !m_resultPending)
            Q_EMIT resultMade();
        else if (m_resultPending && generation != m_generation)
            m_makeTimer.start(); // made for a band that has moved on since
    });
    maker->start(QThread::LowPriority);
}

void BandDocument::takeMade(quint64 generation, BandStretcher::Preview& made) const
{
    if (!m_resultPending || generation != m_generation || made.result.isNull())
        return;
    m_bandPicture = std::move(made.band);
    m_result = std::move(made.result);
    m_resultPending = false;
}

void BandDocument::makeResult() const
{
    if (!m_resultPending)
        return;
    // A worker at work is waited for: it holds the stretcher, and may be making this very
    // result, which is then not made twice.
    if (m_maker) {
        m_maker->wait();
        takeMade(m_makingGeneration, *m_making);
        if (!m_resultPending)
            return;
    }
    BandStretcher::Preview made;
    // The band is known to make a picture; only a failed allocation leaves the result null.
    if (m_stretcher.stretch(m_master, m_band.Top, m_band.Bottom, m_scale, made)) {
        m_bandPicture = std::move(made.band);
        m_result = std::move(made.result);
    }
    m_resultPending = false;
}

const QImage& BandDocument::bandPicture() const
{
    makeResult();
    return m_bandPicture;
}

const QImage& BandDocument::result() const
{
    makeResult();
    return m_result;
}

QSize BandDocument::bandSize() const
{
    if (!m_hasResult)
        return {};
    if (!m_resultPending)
        return m_bandPicture.size();
    const BandRows rows = ClampBand(m_band.Top, m_band.Bottom, m_master.height());
    return { m_master.width(), rows.rows() };
}

QSize BandDocument::resultSize() const
{
    if (!m_hasResult)
        return {};
    if (!m_resultPending)
        return m_result.size();
    return { m_master.width(), StretchedHeight(m_master.height(), m_band.Top, m_band.Bottom, m_scale) };
}

QImage BandDocument::shownBand(QSize target)
{
    if (!m_hasResult)
        return {};
    if (m_resultPending) {
        const QImage shown = m_display.band(m_master, ClampBand(m_band.Top, m_band.Bottom, m_master.height()), target);
        if (!shown.isNull())
            return shown;
    }
    return Platform::DisplayCopy(bandPicture(), target);
}

QImage BandDocument::shownResult(QSize target)
{
    if (!m_hasResult)
        return {};
    if (m_resultPending) {
        const QImage shown = m_display.result(m_master, { m_band.Top, m_band.Bottom }, m_scale, target);
        if (!shown.isNull())
            return shown;
    }
    return Platform::DisplayCopy(result(), target);
}

QImage BandDocument::shownBand(QSize target, QRect source)
{
    if (!m_hasResult)
        return {};
    if (source == QRect(QPoint(0, 0), bandSize()))
        return shownBand(target);
    if (m_resultPending)
        return m_display.bandPart(m_master, ClampBand(m_band.Top, m_band.Bottom, m_master.height()), target, source);
    return Platform::DisplayCopy(bandPicture().copy(source), target);
}

QImage BandDocument::shownResult(QSize target, QRect source)
{
    if (!m_hasResult)
        return {};
    if (source == QRect(QPoint(0, 0), resultSize()))
        return shownResult(target);
    if (m_resultPending)
        return m_display.resultPart(m_master, { m_band.Top, m_band.Bottom }, m_scale, target, source);
    return Platform::DisplayCopy(result().copy(source), target);
}

void BandDocument::dropResult()
{
    if (!hasResult() && m_bandPicture.isNull())
        return;
    const bool wasEdited = isEdited();
    m_bandPicture = {};
    m_result = {};
    m_hasResult = false;
    m_resultPending = false;
    m_resultWritten = false;
    resultMoved();
    Q_EMIT resultChanged();
    if (wasEdited != isEdited())
        Q_EMIT editedChanged(isEdited());
}

} // namespace Quorrel
