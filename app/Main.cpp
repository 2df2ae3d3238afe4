// SPDX-License-Identifier: MIT
#include "Main.h"

#include "Common.h"
#include "DocumentJob.h"
#include "Guarded.h"
#include "JobProgress.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.CommandLine.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"
#include "Korvex.FormPos.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.Prompts.h"
#include "Korvex.VCL.Helpers.h"
#include "MainAccessible.h"
#include "MainDesktop.h"
#include "PackagedUpdates.h"
#include "PicturePaths.h"
#include "QuorrelVersion.h"
#include "ScaleBox.h"
#include "System.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <sys/stat.h>

TMainForm* MainForm = nullptr;

namespace {

// The product's identity towards the download server; the same in every build.
const QUuid kProgramID(QStringLiteral("{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}"));

const QString kDesignCaption = QStringLiteral("Quorrel vX.YY band stretcher \u00a9 YYYY Korvex");

constexpr int kDesignClientWidth = 727;
constexpr int kDesignClientHeight = 617;
constexpr int kDesignMasterWidth = 185;
constexpr int kDesignPanel1Width = 539;
constexpr int kDesignPanel5Width = 73;
constexpr int kFirstCopyrightYear = 2023;

QWidget* panel(const char* name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QToolButton* pictureButton(const char* name, const QString& glyph, int left, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, 9, 64, 32);
    button->setIcon(QIcon(glyph));
    button->setIconSize(QSize(64, 32));
    button->setAutoRaise(true);
    button->setToolTip(QLatin1String(name));
    return button;
}

QLabel* label(const char* name, const QString& text, int left, int top, QWidget* parent)
{
    auto* widget = new QLabel(text, parent);
    widget->setObjectName(QLatin1String(name));
    widget->move(left, top);
    widget->adjustSize();
    return widget;
}

// A view inside a holder that keeps the design's margins around it.
Korvex::TImageEnView* view(const char* name, QWidget* holder, QMargins margins)
{
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(margins);
    auto* imageView = new Korvex::TImageEnView(holder);
    imageView->setObjectName(QLatin1String(name));
    layout->addWidget(imageView);
    return imageView;
}

// The first argument that is no switch, exactly as the process got it. The command-line text
// the parser reads has no way to hold a double quote inside a name, so a picture named with
// one is found here.
// A name that leads nowhere: empty, or no entry at its place (a link to nothing included).
// A name that cannot be looked up (a link loop, a folder without search permission) does
// exist as far as the user can tell, and its load says what is wrong.
bool nameExists(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    struct stat info = {};
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

QString yearText(int year)
{
    return year == kFirstCopyrightYear
        ? QString::number(year)
        : QString::number(kFirstCopyrightYear) + QLatin1Char(',') + QString::number(year);
}

QString versionText(const QString& productVersion)
{
    return QString::asprintf("%.2f", double(Korvex::VersionValue(productVersion)))
        .replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace

TMainForm::TMainForm()
{
    setObjectName(QStringLiteral("MainForm"));
    Document = new Quorrel::BandDocument(this);
    createComponents();
    createMenus();
    wireEvents();
    wireDocument();
    createRowsBar();
    createViewMenu();
    createStatusBar();
    createBandKeys();
    Quorrel::DescribeForScreenReaders(*this);
    keyboardFixes();
    Quorrel::DesktopIntegration::Install(*this);
    OnCreate = [this] { FormCreate(); };
    OnDestroy = [this] { FormDestroy(); };
    OnActivate = [this] { FormActivate(); };
    OnResize = [this] { FormResize(); };
}

TMainForm::~TMainForm()
{
    if (auto* desktop = Quorrel::DesktopIntegration::Of(*this))
        desktop->detach();
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::createComponents()
{
    auto* client = new QWidget(this);
    auto* clientLayout = new QHBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(client);

    Splitter = new QSplitter(Qt::Horizontal, client);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(3);
    Splitter->setOpaqueResize(true);
    Splitter->setChildrenCollapsible(false);
    clientLayout->addWidget(Splitter);

    MasterPanel = panel("MasterPanel", Splitter);
    Master = view("Master", MasterPanel, QMargins());
    Master->setCursor(Qt::CrossCursor);
    Master->SetMouseSelects(true);

    Panel1 = panel("Panel1", Splitter);
    auto* rightLayout = new QVBoxLayout(Panel1);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, Panel1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    rightLayout->addWidget(Splitter1);

    Panel3 = panel("Panel3", Splitter1);
    auto* topLayout = new QVBoxLayout(Panel3);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);

    Panel2 = panel("Panel2", Panel3);
    Panel2->setFixedHeight(40);
    topLayout->addWidget(Panel2);
    Taller = pictureButton("Taller", QStringLiteral(":/glyphs/Taller.svg"), 15, Panel2);
    Shorter = pictureButton("Shorter", QStringLiteral(":/glyphs/Shorter.svg"), 95, Panel2);
    Up = pictureButton("Up", QStringLiteral(":/glyphs/Up.svg"), 175, Panel2);
    Down = pictureButton("Down", QStringLiteral(":/glyphs/Down.svg"), 255, Panel2);
    Label2 = label("Label2", QStringLiteral("Scale:"), 336, 19, Panel2);
    Scale = new Quorrel::TScaleBox(Panel2);
    Scale->setObjectName(QStringLiteral("Scale"));
    Scale->setGeometry(388, 16, 65, 23);
    Scale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = label("Label3", QStringLiteral("Percent"), 470, 19, Panel2);

    Panel4 = panel("Panel4", Panel3);
    topLayout->addWidget(Panel4, 1);
    auto* bandLayout = new QHBoxLayout(Panel4);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    bandLayout->setSpacing(0);
    Panel5 = panel("Panel5", Panel4);
    Panel5->setFixedWidth(kDesignPanel5Width);
    bandLayout->addWidget(Panel5);
    Label1 = label("Label1", QStringLiteral("Selection:"), 16, 20, Panel5);
    // Fonts wider than the design's keep the label whole.
    Panel5->setFixedWidth(std::max(kDesignPanel5Width, Label1->x() + Label1->width() + 4));
    auto* bandHolder = new QWidget(Panel4);
    bandLayout->addWidget(bandHolder, 1);
    Selection = view("Selection", bandHolder, QMargins(8, 8, 8, 4));

    auto* finalHolder = new QWidget(Splitter1);
    Final = view("Final", finalHolder, QMargins(8, 4, 8, 8));

    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);

    // Lay the window out at its design size now, so that the creation steps see real widths.
    // A hidden window lays out only its top level, so the client's layout is activated too.
    resize(kDesignClientWidth, kDesignClientHeight);
    layout()->activate();
    client->layout()->activate();
    Splitter->setSizes({ kDesignMasterWidth, kDesignPanel1Width });
    Splitter1->setSizes({ 144, kDesignClientHeight - 144 });
}

void TMainForm::createMenus()
{
    // The mnemonics open the menus from the keyboard (Alt+F, Alt+H); they show as "File", "Help".
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        addAction(action);
        return action;
    };
    OpenFileItem = item(File1, "OpenFileItem", QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveAsItem = item(File1, "SaveAsItem", QStringLiteral("Save &as..."), QKeySequence(Qt::CTRL | Qt::Key_A));
    SaveItem = item(File1, "SaveItem", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));
    ExitItem = item(File1, "ExitItem", QStringLiteral("E&xit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    AutoUpdateItem = item(Help1, "AutoUpdateItem", QStringLiteral("Auto-&Update"), {});
    AutoUpdateItem->setCheckable(true);
    AutoUpdateItem->setChecked(true);
    UpdateCheckItem = item(Help1, "UpdateCheckItem", QStringLiteral("&Check for Update"), {});
    AutoUpdateLoggingItem = item(Help1, "AutoUpdateLoggingItem", QStringLiteral("Auto-Update &Logging"), {});
    AutoUpdateLoggingItem->setCheckable(true);
    AutoUpdateLoggingItem->setChecked(false);
    Help1->addSeparator()->setObjectName(QStringLiteral("N2"));
    AboutItem = item(Help1, "AboutItem", QStringLiteral("&About"), {});

    MasterPopupMenu = new QMenu(this);
    MasterPopupMenu->setObjectName(QStringLiteral("MasterPopupMenu"));
    CopyMasterToClipboardItem = MasterPopupMenu->addAction(QStringLiteral("&Copy Bitmap to Clipboard"));
    CopyMasterToClipboardItem->setObjectName(QStringLiteral("CopyMasterToClipboardItem"));
    Master->SetPopupMenu(MasterPopupMenu);

    FinalPopupMenu = new QMenu(this);
    FinalPopupMenu->setObjectName(QStringLiteral("FinalPopupMenu"));
    MenuItem1 = FinalPopupMenu->addAction(QStringLiteral("&Copy Bitmap to Clipboard"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    CommitItem = FinalPopupMenu->addAction(QStringLiteral("C&ommit changes and continue"));
    CommitItem->setObjectName(QStringLiteral("CommitItem"));
    Final->SetPopupMenu(FinalPopupMenu);
}

void TMainForm::wireEvents()
{
    using Quorrel::Guarded;
    connect(Master, &Platform::TImageEnView::SelectionChanged, this,
        Guarded([this] { MasterSelectionChange(); }));
    connect(Taller, &QToolButton::clicked, this, Guarded([this] { TallerClick(); }));
    connect(Shorter, &QToolButton::clicked, this, Guarded([this] { ShorterClick(); }));
    connect(Up, &QToolButton::clicked, this, Guarded([this] { UpClick(); }));
    connect(Down, &QToolButton::clicked, this, Guarded([this] { DownClick(); }));
    connect(Scale, &QSpinBox::valueChanged, this, Guarded([this] { ScaleChange(); }));
    connect(Splitter, &QSplitter::splitterMoved, this, Guarded([this] { SplitterMoved(); }));

    // Menu items carry their click handlers, which receive the sender as the menu passes it.
    using Korvex::TMenuItemHelper::SetOnClick;
    SetOnClick(OpenFileItem, Guarded([this](QObject*) { OpenFileItemClick(); }));
    SetOnClick(SaveAsItem, Guarded([this](QObject* sender) { SaveAsItemClick(sender); }));
    SetOnClick(SaveItem, Guarded([this](QObject*) { SaveItemClick(); }));
    SetOnClick(ExitItem, Guarded([this](QObject*) { ExitItemClick(); }));
    SetOnClick(AutoUpdateItem, Guarded([this](QObject*) { AutoUpdateItemClick(); }));
    SetOnClick(UpdateCheckItem, Guarded([this](QObject*) { UpdateCheckItemClick(); }));
    SetOnClick(AutoUpdateLoggingItem,
        Guarded([this](QObject*) { AutoUpdateLoggingItemClick(AutoUpdateLoggingItem); }));
    SetOnClick(AboutItem, Guarded([this](QObject*) { AboutItemClick(); }));
    SetOnClick(CopyMasterToClipboardItem, Guarded([this](QObject* sender) { CopyImageToClipboard(sender); }));
    SetOnClick(MenuItem1, Guarded([this](QObject* sender) { CopyImageToClipboard(sender); }));
    SetOnClick(CommitItem, Guarded([this](QObject*) { CommitItemClick(); }));
}

void TMainForm::keyboardFixes()
{
    // The views come in the Tab order beside the controls; with Master focused its keys move
    // the band.
    Master->OnKeyDown = [this](QKeyEvent* event) { return masterKey(event); };
    setTabOrder(Master, Taller);
    setTabOrder(Taller, Shorter);
    setTabOrder(Shorter, Up);
    setTabOrder(Up, Down);
    setTabOrder(Down, Scale);
    setTabOrder(Scale, FirstRow);
    setTabOrder(FirstRow, BandRows);
    setTabOrder(BandRows, Selection);
    setTabOrder(Selection, Final);
    // The controls are disabled while a picture loads or saves, which moves the focus on; it
    // comes back once they are enabled again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old && !old->isEnabled() && isAncestorOf(old))
            m_focusBeforeBusy = old;
    });
    connect(Document, &Quorrel::BandDocument::busyChanged, this, [this](bool busy) {
        if (!busy && m_focusBeforeBusy && m_focusBeforeBusy->isEnabled())
            m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
        if (!busy)
            m_focusBeforeBusy = nullptr;
    });

    // F10 opens the first menu, as on other desktops.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, Quorrel::Guarded([this] {
        menuBar()->setFocus(Qt::MenuBarFocusReason);
        menuBar()->setActiveAction(File1->menuAction());
    }));
}

int TMainForm::MasterPanelWidth() const
{
    return MasterPanel->width();
}

void TMainForm::SetMasterPanelWidth(int width)
{
    const int total = Splitter->width() - Splitter->handleWidth();
    Splitter->setSizes({ width, std::max(0, total - width) });
}

bool TMainForm::AutoUpdate() const
{
    return AutoUpdateItem->isChecked();
}

void TMainForm::FormCreate()
{
    ProgramID = kProgramID;
    // The design size, but never more than the screen offers (a 2 x scale factor would make it
    // taller than a 1080-pixel screen).
    QSize minimum = size();
    if (const QScreen* screen = this->screen())
        minimum = minimum.boundedTo(screen->availableGeometry().size());
    setMinimumSize(minimum);
    Panel1->setProperty("Tag", Panel1->width());
    CommonFormCreate(this);

    Scale->setValue(Settings::Scale(Scale->value()));

    // The command line's picture was made absolute where it entered (the program's entry).
    // Only a name that does not exist gives way to the stored picture: a folder, a pipe or a
    // name that cannot be reached is opened, so that the load tells why it is no picture.
    const Korvex::TCommandLineParser* commandLine = Korvex::CommandLine();
    QString startFile = Quorrel::AbsolutePicturePath(commandLine ? commandLine->ParamStr(1) : QString());
    const bool named = nameExists(startFile);
    if (!named)
        startFile = Settings::MasterFile();

    StdCaption = kDesignCaption;
    StdCaption.replace(QStringLiteral("YYYY"), yearText(QUORREL_BUILD_YEAR));
    StdCaption.replace(
        QStringLiteral("X.YY"), versionText(Korvex::GetFileInfo(Platform::ParamStr(0)).ProductVersion));
    setWindowTitle(StdCaption);

    // The stored picture is opened only while it is a picture file; gone, it is dropped silently.
    if (named || QFileInfo(startFile).isFile())
        openAtStartUp(startFile);

    SetMasterPanelWidth(Settings::MasterWidth(MasterPanelWidth()));
    AutoUpdateItem->setChecked(Settings::AutoUpdate(AutoUpdateItem->isChecked()));
    Quorrel::LeaveUpdatesToPackageManager(*AutoUpdateItem);
    updateCommands();
    // Only the check mark: the update log's own switch changes when the user clicks the item.
    AutoUpdateLoggingItem->setChecked(
        Settings::AutoUpdateLog(AutoUpdateLoggingItem->isChecked() || Korvex::KRH()));
}

// The window maps at once: the picture is read on the worker (a large JPEG shows reduced
// meanwhile), and the stored band is previewed once the whole picture is in. A failure is told
// in a message box when the load ends, with the window already shown.
void TMainForm::openAtStartUp(const QString& fileName)
{
    Quorrel::DocumentJob* job = Document->startOpen(fileName);
    if (!job)
        return;
    // A slow picture shows its progress once the window is up, with Cancel.
    Quorrel::ShowProgress(this, job);
    Platform::TRect band;
    if (const QString stored = Settings::Selection(); !stored.isEmpty())
        Korvex::TRectHelper::FromString(band, stored);
    if (band.IsEmpty())
        return;
    // The job ends with its load, so the band is restored at most once, and only on success.
    // The result it brings back is the last session's work, not new work of this one.
    connect(job, &Quorrel::DocumentJob::finished, this,
        Quorrel::Guarded([this, band](const Quorrel::TOutcome& outcome) {
            if (!outcome.succeeded())
                return;
            MakePreview(band);
            Document->markResultUnedited();
        }));
}

void TMainForm::FormDestroy()
{
    Settings::SetMasterWidth(MasterPanelWidth());
    Settings::SetScale(Scale->value());
    CommonFormDestroy(this);
}

void TMainForm::FormActivate()
{
    // Runs once per run.
    OnActivate = nullptr;
    // Placed before the window manager gave it a frame: now the title bar is known to fit.
    Korvex::KeepWindowOnScreen(this);
    // The band is worked on in Master: its keys work from the start.
    if (Master->isEnabled())
        Master->setFocus(Qt::ActiveWindowFocusReason);
    else
        m_focusBeforeBusy = Master;
    // After the activation has been handled: the check waits for the server in an event loop.
    QTimer::singleShot(0, this, [this] { UpdateAtFirstActivation(); });
}

void TMainForm::ProcessCommandLine(Korvex::TCommandLineParser& CMD, bool PrimaryInstance)
{
    // The program's own command line was handled at creation.
    using Quorrel::Guarded;
    // Opened from the event loop, after the forwarding message has been answered: the question
    // before unsaved work is lost must not keep the second start waiting.
    if (!PrimaryInstance)
        QTimer::singleShot(0, this, Guarded([this, fileName = CMD.ParamStr(1)] {
            whenIdle([this, fileName] { LoadFile(fileName); });
        }));
    Quorrel::DesktopIntegration::Of(*this)->commandLineHandled(CMD);
}

void TMainForm::FormResize()
{
    // The panels take their new widths after the window's own resize (at the first show, only
    // once the children are shown), so the rule reads them when the event loop comes back.
    if (m_widthRulePending)
        return;
    m_widthRulePending = true;
    QTimer::singleShot(0, this, [this] {
        m_widthRulePending = false;
        const int designWidth = Panel1->property("Tag").toInt();
        if (Panel1->width() < designWidth)
            resize(width() + designWidth - Panel1->width(), height());
    });
}

void TMainForm::SplitterMoved()
{
    FormResize();
}
