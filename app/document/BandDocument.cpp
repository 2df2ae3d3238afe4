// SPDX-License-Identifier: MIT
#include "BandDocument.h"

#include "PictureFiles.h"

#include <algorithm>

namespace Quorrel {

// What a load job hands from its worker to the document.
struct BandDocument::LoadResult
{
    LoadedPicture picture;
};

BandDocument::BandDocument(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<Quorrel::TOutcome>();
}

BandDocument::~BandDocument() = default;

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
    auto work = [fileName, result](const std::atomic<bool>& cancelled) {
        return ReadPictureFile(fileName, cancelled, result->picture);
    };
    auto deliver
        = [this, fileName, result](const TOutcome& outcome) { finishOpen(fileName, *result, outcome); };
    auto* job = new DocumentJob(DocumentJob::Kind::Load, fileName, work, deliver, this);
    beginJob(job);
    return job;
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
    m_master = m_result.copy();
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
    m_resultWritten = snapshot.resultWritten;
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
    const QImage snapshot = m_result;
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

void BandDocument::recompute()
{
    const bool wasEdited = isEdited();
    BandStretcher::Preview preview;
    if (!m_stretcher.stretch(m_master, m_band.Top, m_band.Bottom, m_scale, preview)) {
        dropResult();
        return;
    }
    m_bandPicture = std::move(preview.band);
    m_result = std::move(preview.result);
    m_resultWritten = false;
    Q_EMIT resultChanged();
    if (wasEdited != isEdited())
        Q_EMIT editedChanged(isEdited());
}

void BandDocument::dropResult()
{
    if (!hasResult() && m_bandPicture.isNull())
        return;
    const bool wasEdited = isEdited();
    m_bandPicture = {};
    m_result = {};
    m_resultWritten = false;
    Q_EMIT resultChanged();
    if (wasEdited != isEdited())
        Q_EMIT editedChanged(isEdited());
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
