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
    if (!m_operation.makesResult(m_master.size())) {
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
    runOnStretcher(true,
        [master = m_master, operation = m_operation](BandStretcher& stretcher, BandStretcher::Preview& made) {
            operation.apply(master, stretcher, made);
        });
}

void BandDocument::prepareResultBuffers()
{
    m_preparePending = true;
    startPreparing();
}

void BandDocument::startPreparing()
{
    if (!m_preparePending || m_maker)
        return;
    m_preparePending = false;
    // Only the size matters; the stretcher lets go of blocks that fit no result of it.
    runOnStretcher(false, [master = m_master](BandStretcher& stretcher, BandStretcher::Preview&) {
        stretcher.prepare(master);
    });
}

void BandDocument::runOnStretcher(
    bool making, std::function<void(BandStretcher&, BandStretcher::Preview&)> work)
{
    auto made = std::make_shared<BandStretcher::Preview>();
    const quint64 generation = m_generation;
    // The worker has the stretcher to itself while it runs (makeResult waits for it first), so
    // that the buffers of earlier results are reused: a new band then frees no large picture.
    QThread* maker = QThread::create(
        [made, stretcher = &m_stretcher, work = std::move(work)] { work(*stretcher, *made); });
    m_maker = maker;
    m_making = made;
    m_makingGeneration = generation;
    connect(maker, &QThread::finished, this, [this, maker, made, generation, making] {
        // One worker at a time: this is the one the document knows.
        m_maker = nullptr;
        m_making.reset();
        maker->deleteLater();
        if (making) {
            const bool wasDue = m_resultPending && generation == m_generation;
            takeMade(generation, *made);
            if (wasDue && !m_resultPending)
                Q_EMIT resultMade();
            else if (m_resultPending && generation != m_generation)
                m_makeTimer.start(); // made for a band that has moved on since
        }
        // A picture that came meanwhile gets its blocks; a band that rested while they were
        // prepared is made now.
        startPreparing();
        if (!making && !m_maker && m_resultPending && !m_makeTimer.isActive())
            startMaking();
    });
    maker->start(QThread::LowPriority);
}

void BandDocument::takeMade(quint64 generation, BandStretcher::Preview& made)
{
    if (!m_resultPending || generation != m_generation || made.result.isNull())
        return;
    m_bandPicture = std::move(made.band);
    m_result = std::move(made.result);
    m_resultPending = false;
}

void BandDocument::makeResult()
{
    if (!m_resultPending)
        return;
    // A worker at work is waited for: it holds the stretcher, and may be making this very
    // result, which is then not made twice.
    if (m_maker) {
        m_maker->wait();
        takeMade(m_makingGeneration, *m_making); // nothing when it was preparing blocks
        if (!m_resultPending)
            return;
    }
    BandStretcher::Preview made;
    // The band is known to make a picture; only a failed allocation leaves the result null.
    if (m_operation.apply(m_master, m_stretcher, made)) {
        m_bandPicture = std::move(made.band);
        m_result = std::move(made.result);
    }
    m_resultPending = false;
}

size_t BandDocument::resultBufferBytes()
{
    if (m_maker)
        m_maker->wait();
    return m_stretcher.keptBytes();
}

const QImage& BandDocument::waitForBandPicture()
{
    makeResult();
    return m_bandPicture;
}

const QImage& BandDocument::waitForResult()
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
    return m_operation.bandSize(m_master.size());
}

QSize BandDocument::resultSize() const
{
    if (!m_hasResult)
        return {};
    if (!m_resultPending)
        return m_result.size();
    return m_operation.resultSize(m_master.size());
}

QImage BandDocument::shownBand(QSize target)
{
    if (!m_hasResult)
        return {};
    if (m_resultPending) {
        const QImage shown = m_operation.displayBand(m_display, m_master, target);
        if (!shown.isNull())
            return shown;
    }
    return Platform::DisplayCopy(waitForBandPicture(), target);
}

QImage BandDocument::shownResult(QSize target)
{
    if (!m_hasResult)
        return {};
    if (m_resultPending) {
        const QImage shown = m_operation.displayResult(m_display, m_master, target);
        if (!shown.isNull())
            return shown;
    }
    return Platform::DisplayCopy(waitForResult(), target);
}

QImage BandDocument::shownBand(QSize target, QRect source)
{
    if (!m_hasResult)
        return {};
    if (source == QRect(QPoint(0, 0), bandSize()))
        return shownBand(target);
    if (m_resultPending)
        return m_operation.displayBand(m_display, m_master, target, source);
    return Platform::DisplayCopy(waitForBandPicture().copy(source), target);
}

QImage BandDocument::shownResult(QSize target, QRect source)
{
    if (!m_hasResult)
        return {};
    if (source == QRect(QPoint(0, 0), resultSize()))
        return shownResult(target);
    if (m_resultPending)
        return m_operation.displayResult(m_display, m_master, target, source);
    return Platform::DisplayCopy(waitForResult().copy(source), target);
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
