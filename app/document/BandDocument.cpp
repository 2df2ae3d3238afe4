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
    connect(&m_history, &CommitHistory::changed, this, &BandDocument::historyChanged);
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
    // Undo steps belong to the picture they were made on.
    m_history.clear();
    const bool hadBand = m_operation.hasBand();
    m_operation = m_operation.withoutBand();
    dropResult();
    prepareResultBuffers();
    Q_EMIT masterChanged();
    if (hadBand)
        Q_EMIT bandChanged(band());
    setSaveName(fileName);
    Q_EMIT loaded(fileName);
}

Platform::TRect BandDocument::band() const
{
    if (!m_operation.hasBand())
        return {};
    return { 0, m_operation.top(), m_master.width(), m_operation.bottom() };
}

TOutcome BandDocument::setBand(const Platform::TRect& selection)
{
    if (isBusy())
        return refuseWhenBusy();
    if (m_master.isNull())
        return TOutcome::unchanged();
    const BandRows rows = BandOperation(selection.Top, selection.Bottom, scale()).rowsIn(m_master.height());
    if (rows.isEmpty() || selection.IsEmpty())
        return TOutcome::unchanged();
    const BandOperation operation(rows.top, rows.bottom, scale());
    if (operation == m_operation && hasResult())
        return TOutcome::unchanged();
    m_operation = operation;
    Q_EMIT bandChanged(band());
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
    if (!m_operation.hasBand() && !hasResult())
        return TOutcome::unchanged();
    m_operation = m_operation.withoutBand();
    Q_EMIT bandChanged(band());
    dropResult();
    return TOutcome::done();
}

TOutcome BandDocument::setScale(int percent)
{
    if (isBusy())
        return refuseWhenBusy();
    const BandOperation operation = m_operation.withScale(percent);
    if (operation == m_operation)
        return TOutcome::unchanged();
    m_operation = operation;
    Q_EMIT scaleChanged(scale());
    if (m_operation.hasBand())
        recompute();
    return TOutcome::done();
}

TOutcome BandDocument::commit()
{
    if (isBusy())
        return refuseWhenBusy();
    if (!hasResult())
        return TOutcome::unchanged();
    QImage next = waitForResult().copy();
    if (next.isNull()) {
        m_lastError = kNoMemoryForResult;
        return TOutcome::failed(m_lastError);
    }
    m_history.recordCommit(snapshot());
    m_master = std::move(next);
    m_operation = m_operation.withoutBand();
    prepareResultBuffers();
    Q_EMIT masterChanged();
    Q_EMIT bandChanged(band());
    return TOutcome::done();
}

TOutcome BandDocument::undoCommit()
{
    if (isBusy())
        return refuseWhenBusy();
    if (!m_history.canUndo())
        return TOutcome::unchanged();
    return restore(*m_history.undo(snapshot()));
}

TOutcome BandDocument::redoCommit()
{
    if (isBusy())
        return refuseWhenBusy();
    if (!m_history.canRedo())
        return TOutcome::unchanged();
    return restore(*m_history.redo(snapshot()));
}

BandDocument::Snapshot BandDocument::snapshot() const
{
    return { m_master, m_operation, m_bandPicture, m_result, m_resultWritten };
}

TOutcome BandDocument::restore(const Snapshot& snapshot)
{
    if (isBusy())
        return refuseWhenBusy();
    if (snapshot.master.isNull())
        return TOutcome::unchanged();
    const bool wasEdited = isEdited();
    const bool newScale = snapshot.operation.scale() != scale();
    m_master = snapshot.master;
    m_operation = snapshot.operation;
    m_bandPicture = snapshot.bandPicture;
    m_result = snapshot.result;
    // A result the snapshot did not make is made again from its picture and operation.
    m_resultPending = m_result.isNull() && m_operation.makesResult(m_master.size());
    m_hasResult = !m_result.isNull() || m_resultPending;
    m_resultWritten = snapshot.resultWritten;
    resultMoved();
    prepareResultBuffers();
    Q_EMIT masterChanged();
    Q_EMIT bandChanged(band());
    if (newScale)
        Q_EMIT scaleChanged(scale());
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
    const QImage snapshot = waitForResult();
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
    Q_EMIT saved(fileName, outcome.note);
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
