// SPDX-License-Identifier: MIT
#include "BandDocument.h"

#include "PictureFiles.h"

#include <QThread>

#include <algorithm>

namespace Quorrel {

namespace {

const QString kNoMemoryForResult = QStringLiteral("There is not enough memory for the stretched picture");

} // namespace

// What a load job hands from its worker to the document.
struct BandDocument::LoadResult
{
    LoadedPicture picture;
    DocumentJob* job = nullptr; // set before the job starts
};

BandDocument::BandDocument(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<Quorrel::TOutcome>();
    m_makeTimer.setSingleShot(true);
    m_makeTimer.setInterval(kMakeDelayMs);
    connect(&m_makeTimer, &QTimer::timeout, this, &BandDocument::startMaking);
}

BandDocument::~BandDocument()
{
    // The worker reads only its own copies; it is waited for so that its thread is not
    // destroyed while it runs.
    if (m_maker) {
        m_maker->wait();
        delete m_maker;
    }
}

TOutcome BandDocument::refuseWhenBusy()
{
    return isBusy() ? TOutcome::busy() : TOutcome::done();
}

void BandDocument::beginJob(DocumentJob* job)
{
    m_job = job;
    Q_EMIT busyChanged(true);
    Q_EMIT jobStarted(job);
    job->start();
}

void BandDocument::endJob()
{
    if (DocumentJob* job = m_job) {
        m_job = nullptr;
        job->deleteLater();
        Q_EMIT busyChanged(false);
    }
}

DocumentJob* BandDocument::startOpen(const QString& fileName)
{
    if (isBusy()) {
        m_lastError = QStringLiteral("A picture is being loaded or saved");
        return nullptr;
    }
    auto result = std::make_shared<LoadResult>();
    auto work = [this, fileName, result, previewSize = m_previewSize](const std::atomic<bool>& cancelled) {
        if (!previewSize.isEmpty())
            postPreview(result->job, fileName, previewSize, cancelled);
        return ReadPictureFile(fileName, cancelled, result->picture);
    };
    auto deliver
        = [this, fileName, result](const TOutcome& outcome) { finishOpen(fileName, *result, outcome); };
    auto* job = new DocumentJob(DocumentJob::Kind::Load, fileName, work, deliver, this);
    result->job = job;
    beginJob(job);
    return job;
}

// On the load's worker: the reduced picture goes to the UI thread through the job, which
// outlives its worker, so it arrives before the job's end and never after the document.
void BandDocument::postPreview(
    DocumentJob* job, const QString& fileName, QSize atLeast, const std::atomic<bool>& cancelled)
{
    QImage preview;
    QSize fullSize;
    if (!ReadPicturePreview(fileName, atLeast, preview, fullSize) || cancelled)
        return;
    QMetaObject::invokeMethod(
        job,
        [this, job, fileName, preview, fullSize] {
            if (m_job == job && !job->isCancelled())
                Q_EMIT previewLoaded(fileName, preview, fullSize);
        },
        Qt::QueuedConnection);
}

TOutcome BandDocument::open(const QString& fileName)
{
    DocumentJob* job = startOpen(fileName);
    if (!job)
        return TOutcome::busy();
    job->waitForFinished();
    return job->outcome();
}

void BandDocument::finishOpen(const QString& fileName, LoadResult& loadResult, const TOutcome& outcome)
{
    endJob();
    if (outcome.kind == TOutcome::Cancelled)
        return;
    if (!outcome.succeeded()) {
        m_lastError = outcome.error;
        Q_EMIT loadingFailed(fileName, outcome.error);
        return;
    }
    // Only now, with the new picture complete, does it replace the old one.
    m_master = std::move(loadResult.picture.image);
    m_masterFileType = loadResult.picture.fileType;
    m_masterInfo = std::move(loadResult.picture.info);
    m_masterFile = fileName;
    m_phase = Phase::Loaded;
    m_lastError.clear();
    const bool hadBand = !m_band.IsEmpty();
    m_band = {};
    dropResult();
    Q_EMIT masterChanged();
    if (hadBand)
        Q_EMIT bandChanged(m_band);
    setSaveName(fileName);
    Q_EMIT loaded(fileName);
}

TOutcome BandDocument::setBand(const Platform::TRect& selection)
{
    if (isBusy())
        return refuseWhenBusy();
    if (m_master.isNull())
        return TOutcome::unchanged();
    const BandRows rows = ClampBand(selection.Top, selection.Bottom, m_master.height());
    if (rows.isEmpty() || selection.IsEmpty())
        return TOutcome::unchanged();
    const Platform::TRect band { 0, rows.top, m_master.width(), rows.bottom };
    if (band == m_band && hasResult())
        return TOutcome::unchanged();
    m_band = band;
    Q_EMIT bandChanged(m_band);
    recompute();
    return TOutcome::done();
}

TOutcome BandDocument::setBandRows(int top, int bottom)
{
    return setBand({ 0, top, std::max(1, m_master.width()), bottom });
}

TOutcome BandDocument::clearBand()
{
    if (isBusy())
        return refuseWhenBusy();
    if (m_band.IsEmpty() && !hasResult())
        return TOutcome::unchanged();
    m_band = {};
    Q_EMIT bandChanged(m_band);
    dropResult();
    return TOutcome::done();
}

TOutcome BandDocument::setScale(int percent)
{
    if (isBusy())
        return refuseWhenBusy();
    const int scale = std::clamp(percent, kMinScale, kMaxScale);
    if (scale == m_scale)
        return TOutcome::unchanged();
    m_scale = scale;
    Q_EMIT scaleChanged(m_scale);
    if (!m_band.IsEmpty())
        recompute();
    return TOutcome::done();
}

TOutcome BandDocument::commit()
{
    if (isBusy())
        return refuseWhenBusy();
    if (!hasResult())
        return TOutcome::unchanged();
    QImage next = result().copy();
    if (next.isNull()) {
        m_lastError = kNoMemoryForResult;
        return TOutcome::failed(m_lastError);
    }
    m_master = std::move(next);
    m_band = {};
    Q_EMIT masterChanged();
    Q_EMIT bandChanged(m_band);
    return TOutcome::done();
}

BandDocument::Snapshot BandDocument::snapshot() const
{
    return { m_master, m_band, m_scale, m_bandPicture, m_result, m_resultWritten };
}

TOutcome BandDocument::restore(const Snapshot& snapshot)
{
    if (isBusy())
        return refuseWhenBusy();
    if (snapshot.master.isNull())
        return TOutcome::unchanged();
    const bool wasEdited = isEdited();
    const bool newScale = snapshot.scale != m_scale;
    m_master = snapshot.master;
    m_band = snapshot.band;
    m_scale = std::clamp(snapshot.scale, kMinScale, kMaxScale);
    m_bandPicture = snapshot.bandPicture;
    m_result = snapshot.result;
    // A result the snapshot did not make is made again from its picture, band and scale.
    m_resultPending = m_result.isNull()
        && StretchedHeight(m_master.height(), m_band.Top, m_band.Bottom, m_scale) > 0;
    m_hasResult = !m_result.isNull() || m_resultPending;
    m_resultWritten = snapshot.resultWritten;
    resultMoved();
    Q_EMIT masterChanged();
    Q_EMIT bandChanged(m_band);
    if (newScale)
        Q_EMIT scaleChanged(m_scale);
    Q_EMIT resultChanged();
    if (wasEdited != isEdited())
        Q_EMIT editedChanged(isEdited());
    return TOutcome::done();
}

DocumentJob* BandDocument::startSave(const QString& fileName)
{
    if (isBusy()) {
        m_lastError = QStringLiteral("A picture is being loaded or saved");
        return nullptr;
    }
    if (!hasResult()) {
        m_lastError = QStringLiteral("There is no result to save");
        return nullptr;
    }
    // The worker writes a snapshot: later edits cannot reach a save that is running.
    const QImage snapshot = result();
    if (snapshot.isNull()) {
        m_lastError = kNoMemoryForResult;
        return nullptr;
    }
    Platform::TPictureInfo info = m_masterInfo;
    info.qualityOverride = m_saveQuality;
    auto work = [snapshot, fileName, info](const std::atomic<bool>& cancelled) {
        return WritePictureFile(snapshot, fileName, info, cancelled);
    };
    auto deliver = [this, fileName](const TOutcome& outcome) { finishSave(fileName, outcome); };
    auto* job = new DocumentJob(DocumentJob::Kind::Save, fileName, work, deliver, this);
    beginJob(job);
    return job;
}

TOutcome BandDocument::save(const QString& fileName)
{
    DocumentJob* job = startSave(fileName);
    if (!job)
        return isBusy() ? TOutcome::busy() : TOutcome::failed(m_lastError);
    job->waitForFinished();
    return job->outcome();
}

void BandDocument::finishSave(const QString& fileName, const TOutcome& outcome)
{
    endJob();
    if (outcome.kind == TOutcome::Cancelled)
        return;
    if (!outcome.succeeded()) {
        m_lastError = outcome.error;
        Q_EMIT savingFailed(fileName, outcome.error);
        return;
    }
    m_lastError.clear();
    setSaveName(fileName);
    setResultWritten(true);
    Q_EMIT saved(fileName);
}

void BandDocument::setResultWritten(bool written)
{
    const bool wasEdited = isEdited();
    m_resultWritten = written;
    if (wasEdited != isEdited())
        Q_EMIT editedChanged(isEdited());
}

void BandDocument::setSaveName(const QString& saveName)
{
    if (saveName == m_saveName)
        return;
    m_saveName = saveName;
    Q_EMIT saveNameChanged(m_saveName);
}

} // namespace Quorrel
