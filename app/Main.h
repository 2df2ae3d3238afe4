// SPDX-License-Identifier: MIT
#pragma once

#include "BandDocument.h"
#include "Korvex.AutoUpdate.Prompts.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.VCL.Form.SingleInstance.h"
#include "Types.h"

#include <QPointer>
#include <QUuid>

#include <functional>
#include <vector>

class QAction;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QSpinBox;
class QSplitter;
class QToolBar;
class QToolButton;

// The program's window: the Master view on the left, where a band is dragged, the Selection
// view with the band as it is, and the Final view with the band stretched to Scale percent.
// A thin view over Document, which holds the picture, band, scale, result and save state:
// the handlers turn the user's actions into document commands, and the views follow the
// document's signals.
class TMainForm : public Korvex::TForm
{
    Q_OBJECT

public:
    TMainForm();
    ~TMainForm() override;

    QString ClassName() const override { return QStringLiteral("TMainForm"); }

    // A command line forwarded by a second start opens the picture it names.
    void ProcessCommandLine(Korvex::TCommandLineParser& CMD, bool PrimaryInstance) override;

    // The window caption without a file name.
    QString StdCaption;
    // Names the product to the download server.
    QUuid ProgramID;

    // The document the window shows.
    Quorrel::BandDocument* Document = nullptr;

    bool AutoUpdate() const;
    // There is a result that has not been written.
    bool Edited() const;
    // The last file written, or the opened picture.
    QString SaveName() const;

    // Band handlers.
    void MasterSelectionChange();
    void TallerClick();
    void ShorterClick();
    void UpClick();
    void DownClick();
    void ScaleChange();
    void UpdatePreview();
    // Makes r the band and previews it.
    void MakePreview(const Platform::TRect& r);

    // File commands.
    void OpenFileItemClick();
    // Opens a picture named by a second start of the program; other files are ignored.
    void LoadFile(const QString& fileName);
    // Saves the result under the proposed name, through the save dialog when sender is set
    // (or when the proposal would replace the opened picture). A proposal that would replace
    // another existing file asks "Replace NAME?" first: Yes replaces, No shows the dialog.
    Quorrel::TOutcome SaveAsItemClick(QObject* sender);
    Quorrel::TOutcome SaveItemClick();
    // Writes the result to fileName; on success the save settings follow it.
    Quorrel::TOutcome Save(const QString& fileName);
    // Asks "Save your edits?" (Yes, No, Cancel) when edited. Done: saved; Unchanged: nothing to
    // save or not wanted; Cancelled or Failed: the caller must stop.
    Quorrel::TOutcome SavedIfEdited();
    void ExitItemClick();
    void CopyImageToClipboard(QObject* sender);
    void CommitItemClick();

    // Help menu.
    void AutoUpdateItemClick();
    void UpdateCheckItemClick();
    void AutoUpdateLoggingItemClick(QAction* sender);
    void AboutItemClick();
    // What the update needs of this window: the question about unsaved work, and closing.
    Korvex::TUpdateWindow UpdateWindow();
    // At the first activation: tells the user when the update just tried installed nothing,
    // else runs the automatic check when "Auto-Update" is on.
    void UpdateAtFirstActivation();
    // The ten lines of the update history the About box shows.
    static QString UpdateHistory();

    // Components, named as in the window's design.
    QWidget* MasterPanel = nullptr;
    Korvex::TImageEnView* Master = nullptr;
    QSplitter* Splitter = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Panel5 = nullptr;
    QToolButton* Taller = nullptr;
    QToolButton* Shorter = nullptr;
    QToolButton* Up = nullptr;
    QToolButton* Down = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* Scale = nullptr;
    Korvex::TImageEnView* Selection = nullptr;
    QSplitter* Splitter1 = nullptr;
    Korvex::TImageEnView* Final = nullptr;

    QMenu* File1 = nullptr;
    QAction* OpenFileItem = nullptr;
    QAction* SaveAsItem = nullptr;
    QAction* SaveItem = nullptr;
    QAction* ExitItem = nullptr;
    QMenu* ViewMenu = nullptr;
    QAction* ZoomInItem = nullptr;
    QAction* ZoomOutItem = nullptr;
    QAction* ZoomFitItem = nullptr;
    QAction* Zoom100Item = nullptr;
    QMenu* Help1 = nullptr;
    QAction* AutoUpdateItem = nullptr;
    QAction* UpdateCheckItem = nullptr;
    QAction* AutoUpdateLoggingItem = nullptr;
    QAction* AboutItem = nullptr;
    QMenu* MasterPopupMenu = nullptr;
    QAction* CopyMasterToClipboardItem = nullptr;
    QMenu* FinalPopupMenu = nullptr;
    QAction* MenuItem1 = nullptr;
    QAction* CommitItem = nullptr;

    // The tool bar with the band's rows: its first row and its height.
    QToolBar* RowsBar = nullptr;
    QSpinBox* FirstRow = nullptr;
    QSpinBox* BandRows = nullptr;

    // The status bar's parts: the picture, the band's rows, the result, the views' zoom and
    // whether the work is written.
    QLabel* PictureStatus = nullptr;
    QLabel* BandStatus = nullptr;
    QLabel* ResultStatus = nullptr;
    QLabel* ZoomStatus = nullptr;
    QLabel* EditedStatus = nullptr;
    // Said in the Final view when the band keeps no row at its scale.
    QLabel* NoRowNote = nullptr;

    // Width of the panel with the Master view.
    int MasterPanelWidth() const;
    void SetMasterPanelWidth(int width);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createComponents();
    void createMenus();
    void wireEvents();

    void FormCreate();
    void FormDestroy();
    void FormActivate();
    void FormResize();
    void SplitterMoved();

    // 1, or 5 while Shift is held.
    static int Step();
    // Reads the band, changes it by step rows, puts it back and previews it.
    template<class Change>
    void adjustBand(Change change, int step);
    void tallerBy(int step);
    void shorterBy(int step);
    void upBy(int step);
    void downBy(int step);
    void createBandKeys();
    bool masterKey(QKeyEvent* event);

    // The row boxes (MainToolBar.cpp).
    void createRowsBar();
    void firstRowTyped();
    void bandRowsTyped();
    void showRows();
    // The View menu (MainView.cpp).
    void createViewMenu();
    // The view the View menu acts on: the focused one, else Master.
    Korvex::TImageEnView* zoomedView() const;
    // The status bar (MainStatus.cpp).
    void createStatusBar();
    void showStatus();
    void showNoRowNote();

    // The views and commands follow the document.
    void wireDocument();
    void showMaster();
    void showPreview(const QImage& preview);
    void showBand(const Platform::TRect& band);
    void showResult();
    void showCaption();
    void updateCommands();
    void showLoadingFailed(const QString& fileName, const QString& error);
    void showSavingFailed(const QString& fileName, const QString& error);
    void showSaved(const QString& fileName, const QString& note);
    // Saving to path without a dialog would replace a file this picture's work did not write.
    bool replacesOthersFile(const QString& path) const;
    // Opens fileName once the question is answered; rememberAsMaster writes "MasterFile".
    Quorrel::TOutcome openPicture(const QString& fileName, bool rememberAsMaster);
    void openAtStartUp(const QString& fileName);
    // Runs command now, or once the document is no longer busy.
    void whenIdle(std::function<void()> command);
    void keyboardFixes();

    bool m_widthRulePending = false;
    bool m_closePending = false;
    bool m_previewShown = false; // Master shows a loading picture's preview
    // The installer has asked about unsaved work already: closing asks no second time.
    bool m_editsAnswered = false;
    std::vector<std::function<void()>> m_waitingCommands;
    QPointer<QWidget> m_focusBeforeBusy;
};

extern TMainForm* MainForm;
