// SPDX-License-Identifier: MIT
#pragma once

#include "BandStretch.h"
#include "DocumentJob.h"
#include "Outcome.h"
#include "PictureInfo.h"
#include "Types.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

namespace Quorrel {

// The picture being worked on, without any widget: the master picture, the band, the scale,
// the result (the band preview and the whole stretched picture), the save name, whether the
// result is written, and the last error. Views show what it holds and follow its signals;
// they keep no state of their own.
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

    static constexpr int kMinScale = 1;
    static constexpr int kMaxScale = 300;
    static constexpr int kDefaultScale = 90;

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
    Platform::TRect band() const { return m_band; }
    int scale() const { return m_scale; }

    // The band as it is, and the whole picture with the band stretched to scale percent.
    bool hasResult() const { return !m_result.isNull(); }
    const QImage& bandPicture() const { return m_bandPicture; }
    const QImage& result() const { return m_result; }

    // Where the result was last written, or the opened picture's path; empty before either.
    QString saveName() const { return m_saveName; }
    // True while there is a result that has not been written.
    bool isEdited() const { return hasResult() && !m_resultWritten; }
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

    // Sets the band from a selection: widened to the full width, limited to the picture.
    // Unchanged when it holds no row or is the band already.
    TOutcome setBand(const Platform::TRect& selection);
    // Drops the band and the result.
    TOutcome clearBand();
    // Clamps to kMinScale..kMaxScale and recomputes the result.
    TOutcome setScale(int percent);
    // The result becomes the master picture for the next pass; the band is dropped, the
    // result stays as it is until the next band.
    TOutcome commit();

    // What a commit replaces and undo brings back: the picture, band, scale and result as they
    // are, and whether the result was written.
    struct Snapshot
    {
        QImage master;
        Platform::TRect band;
        int scale = kDefaultScale;
        QImage bandPicture;
        QImage result;
        bool resultWritten = false;
    };
    Snapshot snapshot() const;
    // Puts back a snapshot taken from this document's picture (the file and save name stay).
    // Unchanged when it holds no picture.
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
    void loaded(const QString& fileName);
    void loadingFailed(const QString& fileName, const QString& error);
    // The master picture changed (opened or committed).
    void masterChanged();
    void bandChanged(const Platform::TRect& band);
    void scaleChanged(int scale);
    // The band picture and the result changed (or were dropped).
    void resultChanged();
    void saveNameChanged(const QString& saveName);
    void editedChanged(bool edited);
    void saved(const QString& fileName);
    void savingFailed(const QString& fileName, const QString& error);

private:
    struct LoadResult;

    TOutcome refuseWhenBusy();
    void beginJob(DocumentJob* job);
    void endJob();
    void finishOpen(const QString& fileName, LoadResult& loadResult, const TOutcome& outcome);
    void finishSave(const QString& fileName, const TOutcome& outcome);
    void recompute();
    void dropResult();
    void setResultWritten(bool written);
    void setSaveName(const QString& saveName);

    Phase m_phase = Phase::Empty;
    QImage m_master;
    QString m_masterFile;
    int m_masterFileType = 0;
    Platform::TPictureInfo m_masterInfo;
    int m_saveQuality = 0;
    Platform::TRect m_band;
    int m_scale = kDefaultScale;
    QImage m_bandPicture;
    QImage m_result;
    bool m_resultWritten = false;
    QString m_saveName;
    QString m_lastError;
    BandStretcher m_stretcher;
    QPointer<DocumentJob> m_job;
};

} // namespace Quorrel
