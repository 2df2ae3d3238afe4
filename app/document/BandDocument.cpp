// SPDX-License-Identifier: MIT
#include "BandDocument.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace Quorrel {

namespace {

const QString kNoMemoryForResult = QStringLiteral("There is not enough memory for the stretched picture");

} // namespace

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
    // The worker may outlive the job and this document (a cancelled load finishes in the
    // background): it holds nothing of theirs but what it reads into, which it shares.
    auto picture = std::make_shared<LoadedPicture>();
    auto work = [this, fileName, picture, previewSize = m_previewSize](
                    const std::atomic<bool>& cancelled, const DocumentJob::Post& post) {
        QImage preview;
        QSize fullSize;
        // The preview reaches the document only while its job still waits, so this document
        // is still there then.
        if (!previewSize.isEmpty() && ReadPicturePreview(fileName, previewSize, preview, fullSize) && !cancelled)
            post([this, fileName, preview, fullSize] { Q_EMIT previewLoaded(fileName, preview, fullSize); });
        return ReadPictureFile(fileName, cancelled, *picture);
    };
    auto deliver
        = [this, fileName, picture](const TOutcome& outcome) { finishOpen(fileName, *picture, outcome); };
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

void BandDocument::finishOpen(const QString& fileName, LoadedPicture& picture, const TOutcome& outcome)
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
    m_master = std::move(picture.image);
    m_masterFileType = picture.fileType;
    m_masterInfo = std::move(picture.info);
    m_masterFile = fileName;
    m_writtenFiles.clear();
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
    auto work = [snapshot, fileName, info](const std::atomic<bool>& cancelled, const DocumentJob::Post&) {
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
    m_writtenFiles << QFileInfo(fileName).canonicalFilePath();
    setSaveName(fileName);
    setResultWritten(true);
    Q_EMIT saved(fileName);
}

bool BandDocument::wroteFile(const QString& fileName) const
{
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    return !canonical.isEmpty() && m_writtenFiles.contains(canonical);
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
