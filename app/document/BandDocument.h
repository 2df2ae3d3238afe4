// SPDX-License-Identifier: MIT
#pragma once

#include "BandDisplay.h"
#include "BandOperation.h"
#include "BandStretch.h"
#include "CommitHistory.h"
#include "DocumentJob.h"
#include "Outcome.h"
#include "PictureFiles.h"
#include "PictureInfo.h"
#include "Types.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QThread;

namespace Quorrel {

// The picture being worked on, without any widget: the master picture, the band, the scale,
// the result (the band preview and the whole stretched picture), the save name, whether the
// result is written, the undo history of commits, and the last error. Views show what it holds
// and follow its signals; they keep no state of their own.
//
// Loading and saving run as jobs on a worker thread (DocumentJob). While one runs the document
// is busy: commands that would change it answer TOutcome::Busy and change nothing. A load that
// fails leaves the picture, band and result as they were.
class BandDocument : public QObject
{
    Q_OBJECT

public:
    enum class Phase {
        Empty, // no picture yet
        Loaded, // a picture is open
    };

    static constexpr int kDefaultScale = BandOperation::kDefaultScale;
    // The views' size in the window's first layout: what a preview must cover by default.
    static constexpr QSize kDefaultPreviewSize { 520, 420 };
    static constexpr int kMakeDelayMs = 150;

    explicit BandDocument(QObject* parent = nullptr);
    ~BandDocument() override;

    Phase phase() const { return m_phase; }
    bool isBusy() const { return m_job != nullptr; }
    // The running load or save, nullptr when idle.
    DocumentJob* job() const { return m_job; }

    // The picture as read (or as committed), its file and format, and what its reader learned.
    const QImage& master() const { return m_master; }
    QString masterFile() const { return m_masterFile; }
    int masterFileType() const { return m_masterFileType; }
    const Platform::TPictureInfo& masterInfo() const { return m_masterInfo; }

    // The band in master pixels: full width, rows [Top, Bottom). Empty when there is none.
    Platform::TRect band() const;
    int scale() const { return m_operation.scale(); }
    // The band and scale as the operation the result is made by.
    const BandOperation& operation() const { return m_operation; }

    // The band as it is, and the whole picture with the band stretched to scale percent. A new
    // band or scale computes neither at once: the views show shownBand and shownResult, and
    // the full-size pictures are made on a worker once the band has rested for kMakeDelayMs
    // (resultMade follows), or at once when they are waited for first (to save, copy, drag or
    // commit).
    bool hasResult() const { return m_hasResult; }
    // Makes them now unless they are made already (waiting for a worker making them); null
    // when there is no result or no memory for it.
    const QImage& waitForBandPicture();
    const QImage& waitForResult();
    // Whether they have been made, and they when they have; null while they are not.
    bool isResultMade() const { return m_hasResult && !m_resultPending; }
    QImage bandPictureIfMade() const { return isResultMade() ? m_bandPicture : QImage(); }
    QImage resultIfMade() const { return isResultMade() ? m_result : QImage(); }
    // The memory kept for full-size results: once a picture is opened (or committed, or put
    // back), a worker makes a block ready for its first results, so that the first one made
    // pays no fresh pages. Waits for a worker preparing or making them.
    size_t resultBufferBytes();
    // Their sizes, known without making them; empty when there is no result.
    QSize bandSize() const;
    QSize resultSize() const;
    // bandPicture and result reduced to exactly target for a view, as Platform::DisplayCopy
    // would reduce them, made from a copy of the master as narrow as target while the
    // full-size result is not made. Null when there is no result.
    QImage shownBand(QSize target);
    QImage shownResult(QSize target);
    // Their pixels `source` alone (a zoomed view's visible part) reduced to exactly target, made
    // from the master's columns under source while the full-size result is not made.
    QImage shownBand(QSize target, QRect source);
    QImage shownResult(QSize target, QRect source);

    // Where the result was last written, or the opened picture's path; empty before either.
    QString saveName() const { return m_saveName; }
    // True while there is a result that has not been written.
    bool isEdited() const { return hasResult() && !m_resultWritten; }
    // The result as it stands counts as no new work until the band or scale changes: work
    // brought back from an earlier session, which the user has not touched in this one.
    void markResultUnedited() { setResultWritten(true); }
    // Whether fileName is one this picture's work has written since the picture was opened.
    bool wroteFile(const QString& fileName) const;
    QString lastError() const { return m_lastError; }
    // The quality lossy formats are saved at (1-100); 0 keeps the opened picture's own.
    void setSaveQuality(int quality) { m_saveQuality = quality; }

    // Starts reading fileName (an absolute path) into a new bitmap. On success the new picture
    // replaces the old one, the band and result are dropped and the save name becomes the
    // file; on failure everything stays as it was and loadingFailed() names the reason.
    // nullptr when busy (the document is unchanged).
    DocumentJob* startOpen(const QString& fileName);
    // startOpen and wait for the outcome.
    TOutcome open(const QString& fileName);
    // The size (in pixels) a preview of a loading picture must cover, the size of the largest
    // view; an empty size asks for none.
    void setPreviewSize(QSize atLeast) { m_previewSize = atLeast; }
    QSize previewSize() const { return m_previewSize; }

    // Sets the band from a selection: widened to the full width, limited to the picture.
    // Unchanged when it holds no row or is the band already.
    TOutcome setBand(const Platform::TRect& selection);
    // Sets the band to the rows [top, bottom), limited to the picture, as setBand does.
    TOutcome setBandRows(int top, int bottom);
    // Drops the band and the result.
    TOutcome clearBand();
    // Clamps to the operation's scale range and recomputes the result.
    TOutcome setScale(int percent);
    // The result becomes the master picture for the next pass; the band is dropped, the
    // result stays as it is until the next band. The state it replaces becomes an undo step
    // (what could be redone is dropped).
    TOutcome commit();

    // Undo and redo of commits, within CommitHistory's byte budget; opening a picture forgets
    // them. Each puts back the picture, band, scale and result of that step (the file and save
    // name stay); Unchanged when there is no such step.
    bool canUndoCommit() const { return m_history.canUndo(); }
    bool canRedoCommit() const { return m_history.canRedo(); }
    TOutcome undoCommit();
    TOutcome redoCommit();
    const CommitHistory& history() const { return m_history; }

    // The state as a commit replaces it, and putting such a state back (as undo does).
    // Unchanged when it holds no picture.
    using Snapshot = BandState;
    Snapshot snapshot() const;
    TOutcome restore(const Snapshot& snapshot);

    // Starts writing the result to fileName (absolute; the format follows its extension). On
    // success the save name becomes fileName and the result counts as written. nullptr when
    // busy or when there is no result (lastError says which).
    DocumentJob* startSave(const QString& fileName);
    // startSave and wait for the outcome.
    TOutcome save(const QString& fileName);

Q_SIGNALS:
    void busyChanged(bool busy);
    void jobStarted(Quorrel::DocumentJob* job);
    // While a large JPEG loads: a reduced picture of it (covering previewSize()) and the size
    // of the whole, to show until the full picture arrives. loaded() or loadingFailed()
    // follows, or busyChanged(false) alone when the load was cancelled.
    void previewLoaded(const QString& fileName, const QImage& preview, QSize fullSize);
    void loaded(const QString& fileName);
    void loadingFailed(const QString& fileName, const QString& error);
    // The master picture changed (opened or committed).
    void masterChanged();
    void bandChanged(const Platform::TRect& band);
    void scaleChanged(int scale);
    // The band picture and the result changed (or were dropped).
    void resultChanged();
    // The full-size band picture and result of the current band have been made.
    void resultMade();
    void saveNameChanged(const QString& saveName);
    void editedChanged(bool edited);
    // note: what the format could not keep ("JPEG holds no transparency: composed over white").
    void saved(const QString& fileName, const QString& note);
    void savingFailed(const QString& fileName, const QString& error);
    // A commit was made, undone or redone, or the steps were forgotten.
    void historyChanged();

private:
    TOutcome refuseWhenBusy();
    void beginJob(DocumentJob* job);
    void endJob();
    void finishOpen(const QString& fileName, LoadedPicture& picture, const TOutcome& outcome);
    void finishSave(const QString& fileName, const TOutcome& outcome);
    void recompute();
    // The band picture and result of the operation, made now if they are not yet.
    void makeResult();
    // Starts making them on a worker, unless one is at work already.
    void startMaking();
    // A new master: result blocks for it are made ready on a worker once none is at work.
    void prepareResultBuffers();
    void startPreparing();
    // Runs work on a worker that has the stretcher to itself; a making worker's pictures are
    // taken as the result of the generation it started in.
    void runOnStretcher(bool making, std::function<void(BandStretcher&, BandStretcher::Preview&)> work);
    // A worker's pictures for the result of `generation`, taken when that is still the one due.
    void takeMade(quint64 generation, BandStretcher::Preview& made);
    // A new band, scale or picture: what a worker is making now is of no use any more, and a
    // result still to be made is made once the band has rested.
    void resultMoved();
    void dropResult();
    void setResultWritten(bool written);
    void setSaveName(const QString& saveName);

    Phase m_phase = Phase::Empty;
    QImage m_master;
    QString m_masterFile;
    int m_masterFileType = 0;
    Platform::TPictureInfo m_masterInfo;
    int m_saveQuality = 0;
    BandOperation m_operation;
    QSize m_previewSize = kDefaultPreviewSize;
    bool m_hasResult = false;
    // The result is that of m_master and m_operation, not made yet (after a commit the result
    // is the master itself and always made).
    bool m_resultPending = false;
    QImage m_bandPicture;
    QImage m_result;
    bool m_resultWritten = false;
    QString m_saveName;
    // The files written since the picture was opened, as canonical paths.
    QStringList m_writtenFiles;
    QString m_lastError;
    BandStretcher m_stretcher;
    BandDisplay m_display;
    // Counts the results due; a worker's pictures of an older one are dropped.
    quint64 m_generation = 0;
    QTimer m_makeTimer;
    // The worker making the result of m_makingGeneration into m_making, while it runs.
    QThread* m_maker = nullptr;
    quint64 m_makingGeneration = 0;
    std::shared_ptr<BandStretcher::Preview> m_making;
    bool m_preparePending = false;
    QPointer<DocumentJob> m_job;
    CommitHistory m_history;
};

} // namespace Quorrel
