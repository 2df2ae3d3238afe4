// SPDX-License-Identifier: MIT
#pragma once

#include "BandStretch.h"
#include "Korvex.AutoUpdate.Prompts.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.VCL.Form.SingleInstance.h"
#include "Types.h"

#include <QUuid>

class QAction;
class QLabel;
class QMenu;
class QSpinBox;
class QSplitter;
class QToolButton;

// The program's window: the Master view on the left, where a band is dragged, the Selection
// view with the band as it is, and the Final view with the band stretched to Scale percent.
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

    bool AutoUpdate() const;
    bool Edited() const;
    void SetEdited(bool value);
    QString SaveName() const;
    void SetSaveName(const QString& value);

    // Band handlers.
    void MasterSelectionChange();
    void TallerClick();
    void ShorterClick();
    void UpClick();
    void DownClick();
    void ScaleChange();
    void UpdatePreview();
    // Fills the Selection and Final views from bmp and the band r.
    void MakePreview(const Platform::TIEBitmap& bmp, const Platform::TRect& r);

    // File commands.
    void OpenFileItemClick();
    // Opens a picture named by a second start of the program; other files are ignored.
    void LoadFile(const QString& fileName);
    void SaveAsItemClick(QObject* sender);
    void SaveItemClick();
    // Writes the Final view's picture to the save name.
    bool Save();
    // Asks "Save your edits?" when edited; true when the caller may go on.
    bool SavedIfEdited();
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

    // Width of the panel with the Master view.
    int MasterPanelWidth() const;
    void SetMasterPanelWidth(int width);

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
    // Reads the band, changes it, puts it back and previews it.
    template<class Change>
    void adjustBand(Change change);

    Quorrel::BandStretcher m_stretcher;
    bool m_widthRulePending = false;
};

extern TMainForm* MainForm;
