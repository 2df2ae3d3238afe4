// SPDX-License-Identifier: MIT
// How the window follows its document: the views show what the document holds, the commands
// are available when they can act, the caption names the save name, and failures are told.
// Also how the window closes: the question before work is lost, and the end of a session.
#include "Main.h"

#include "Application.h"
#include "Guarded.h"
#include "Korvex.FileHelpers.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.Prompts.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

using Korvex::TImageEnViewHelper::GetSel;
using Korvex::TImageEnViewHelper::SetSel;
using Quorrel::BandDocument;
using Quorrel::TOutcome;

void TMainForm::wireDocument()
{
    using Quorrel::Guarded;
    connect(Document, &BandDocument::masterChanged, this, Guarded([this] { showMaster(); }));
    connect(Document, &BandDocument::bandChanged, this,
        Guarded([this](const Platform::TRect& band) { showBand(band); }));
    connect(Document, &BandDocument::resultChanged, this, Guarded([this] {
        showResult();
        updateCommands();
    }));
    // Once the full-size pictures are made, the views show exact reductions of them.
    connect(Document, &BandDocument::resultMade, this, Guarded([this] { showResult(); }));
    connect(Document, &BandDocument::editedChanged, this, Guarded([this] { updateCommands(); }));
    // A scale the document took from elsewhere (an undone commit): the box shows it, and its
    // own change is no new command.
    connect(Document, &BandDocument::scaleChanged, this, Guarded([this](int scale) {
        const QSignalBlocker quiet(Scale);
        Scale->setValue(scale);
    }));
    connect(Document, &BandDocument::saveNameChanged, this, Guarded([this] {
        showCaption();
        updateCommands();
    }));
    connect(Document, &BandDocument::previewLoaded, this,
        Guarded([this](const QString&, const QImage& preview, QSize) { showPreview(preview); }));
    connect(Document, &BandDocument::busyChanged, this, Guarded([this](bool busy) {
        updateCommands();
        if (!busy)
            QTimer::singleShot(0, this, Guarded([this] {
                // A load that showed a preview and then failed or was cancelled: the picture
                // before it comes back (a load that succeeded has replaced the preview already).
                if (m_previewShown) {
                    showMaster();
                    showBand(Document->band());
                    showResult();
                }
                whenIdle({});
            }));
    }));
    connect(Document, &BandDocument::loadingFailed, this,
        Guarded(
            [this](const QString& fileName, const QString& error) { showLoadingFailed(fileName, error); }));
    connect(Document, &BandDocument::savingFailed, this,
        Guarded(
            [this](const QString& fileName, const QString& error) { showSavingFailed(fileName, error); }));
    connect(Document, &BandDocument::saved, this,
        Guarded([this](const QString& fileName, const QString& note) { showSaved(fileName, note); }));
}

void TMainForm::showMaster()
{
    m_previewShown = false;
    Korvex::Load(*Master, &Document->master(), false);
}

// A large JPEG is shown reduced while it is read; the band and result of the picture before
// it are not shown beside it.
void TMainForm::showPreview(const QImage& preview)
{
    m_previewShown = true;
    Korvex::Load(*Master, &preview, false);
    Master->Deselect();
    Korvex::TImageEnViewHelper::Clear(*Selection, Korvex::clNone);
    Korvex::TImageEnViewHelper::Clear(*Final, Korvex::clNone);
}

void TMainForm::showBand(const Platform::TRect& band)
{
    if (band.IsEmpty())
        Master->Deselect();
    else if (GetSel(*Master) != band)
        SetSel(*Master, band);
}

void TMainForm::showResult()
{
    if (!Document->hasResult()) {
        Korvex::TImageEnViewHelper::Clear(*Selection, Korvex::clNone);
        Korvex::TImageEnViewHelper::Clear(*Final, Korvex::clNone);
        return;
    }
    // The views show copies made at their own size; the full-size pictures are made only
    // when something asks a view for its bitmap.
    const QPointer<Quorrel::BandDocument> document = Document;
    Selection->AssignDeferred(
        Document->bandSize(),
        [document](QSize target, QRect source) { return document ? document->shownBand(target, source) : QImage(); },
        [document] { return document ? document->waitForBandPicture() : QImage(); });
    Final->AssignDeferred(
        Document->resultSize(),
        [document](QSize target, QRect source) {
            return document ? document->shownResult(target, source) : QImage();
        },
        [document] { return document ? document->waitForResult() : QImage(); });
}

void TMainForm::showCaption()
{
    const QString name = Document->saveName();
    setWindowTitle(name.trimmed().isEmpty()
            ? StdCaption
            : StdCaption + QStringLiteral(" - ") + Korvex::TPathStrHelper::NameOnly(name));
}

void TMainForm::updateCommands()
{
    // While a load or save runs, nothing that would change the document can be reached.
    const bool idle = !Document->isBusy();
    for (QWidget* input :
        { static_cast<QWidget*>(Master), static_cast<QWidget*>(Taller), static_cast<QWidget*>(Shorter),
            static_cast<QWidget*>(Up), static_cast<QWidget*>(Down), static_cast<QWidget*>(Scale) })
        input->setEnabled(idle);
    OpenFileItem->setEnabled(idle);
    SaveAsItem->setEnabled(idle && Document->hasResult());
    SaveItem->setEnabled(idle && Document->isEdited());
    CommitItem->setEnabled(idle && Document->hasResult());
}

void TMainForm::showLoadingFailed(const QString& fileName, const QString& error)
{
    Korvex::MsgDlg(QStringLiteral("Cannot open \"%1\":\n%2").arg(fileName, error), Korvex::mtError,
        { Korvex::mbOK }, 0, Korvex::mbOK);
}

void TMainForm::showSavingFailed(const QString&, const QString& error)
{
    Korvex::MsgDlg(error, Korvex::mtError, { Korvex::mbOK }, 0, Korvex::mbOK);
}

// A save is told in the status bar; what its format could not keep in a message, where it is
// read in full (the status bar's parts leave a long text a few words).
void TMainForm::showSaved(const QString& fileName, const QString& note)
{
    constexpr int kSavedShownMs = 5000;
    const QString saved = QStringLiteral("Saved \"%1\"").arg(QFileInfo(fileName).fileName());
    statusBar()->showMessage(saved, kSavedShownMs);
    if (!note.isEmpty())
        Korvex::MsgDlg(QStringLiteral("%1 \u2014 %2.").arg(saved, note), Korvex::mtInformation, { Korvex::mbOK }, 0);
}

void TMainForm::whenIdle(std::function<void()> command)
{
    if (command)
        m_waitingCommands.push_back(std::move(command));
    while (!Document->isBusy() && !m_waitingCommands.empty()) {
        const std::function<void()> next = m_waitingCommands.front();
        m_waitingCommands.erase(m_waitingCommands.begin());
        next();
    }
    if (!Document->isBusy() && m_closePending) {
        m_closePending = false;
        close();
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A load is let go at once (its decode may finish in the background, unused); the window
    // then closes as it would without it.
    if (Quorrel::DocumentJob* job = Document->job(); job && job->kind() == Quorrel::DocumentJob::Kind::Load)
        job->cancel();
    if (Platform::Application && Platform::Application->Terminating()) {
        // The session is ending and cannot wait for an answer: nothing is written that the user
        // did not ask for, and a save already running is finished.
        if (Quorrel::DocumentJob* job = Document->job())
            job->waitForFinished();
        event->accept();
        return;
    }
    if (Document->isBusy()) {
        // Closed once the save has ended, with the question if the work is unsaved.
        m_closePending = true;
        event->ignore();
        return;
    }
    const TOutcome asked = m_editsAnswered ? TOutcome::unchanged() : SavedIfEdited();
    if (asked.kind == TOutcome::Done || asked.kind == TOutcome::Unchanged)
        event->accept();
    else
        event->ignore();
}
