// SPDX-License-Identifier: MIT
// The main window: its components and menus, start-up from the command line and the stored
// settings, the band commands and the preview, the edited state and the width rule.
#include "Common.h"
#include "Exceptions.h"
#include "Guarded.h"
#include "Korvex.About.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.CommandLine.h"
#include "Korvex.FormPos.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Main.h"
#include "QuorrelVersion.h"
#include "System.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Korvex::TImageEnViewHelper::GetSel;
using Korvex::TImageEnViewHelper::SetSel;
using Platform::TRect;

Q_DECLARE_METATYPE(TRect)

namespace {

using FormPtr = std::unique_ptr<TMainForm, Platform::TForm::Deleter>;

// A picture whose every row differs, so that moved or lost rows show.
QImage rowPicture(int w, int h, QImage::Format format = QImage::Format_RGB888)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((y * 7) % 256, (x * 3) % 256, (y * 13 + x) % 256, 128 + y % 128));
    return image;
}

void setSetting(const QString& section, const QString& key, const QString& value)
{
    INI().WriteString(section, key, value);
}

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;

    void clearSettings()
    {
        QSettings settings(INI().FileName(), QSettings::NativeFormat);
        settings.clear();
        settings.sync();
    }

    // The form as the program starts it: a picture it names is still being read.
    FormPtr startForm(const QStringList& args = {})
    {
        QList<QByteArray> storage { QByteArray("quorrel") };
        for (const QString& arg : args)
            storage.append(arg.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        Platform::SetProcessArguments(int(argv.size()), argv.data());
        Korvex::InitCommandLine();
        return Platform::MakeForm<TMainForm>();
    }
    // The form once its start-up picture is in (or its load has failed).
    FormPtr createForm(const QStringList& args = {})
    {
        FormPtr form = startForm(args);
        if (!QTest::qWaitFor([&] { return !form->Document->isBusy(); }))
            QTest::qFail("the start-up picture was still loading", __FILE__, __LINE__);
        return form;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_picture = m_dir.filePath(QStringLiteral("Tower.png"));
        QVERIFY(rowPicture(64, 48).save(m_picture));
    }
    void init() { clearSettings(); }

    void componentsCarryTheirDesign_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("open") << "OpenFileItem"
                              << "Open" << QKeySequence(QStringLiteral("Ctrl+O"));
        QTest::newRow("save as") << "SaveAsItem"
                                 << "Save &as..." << QKeySequence(QStringLiteral("Ctrl+A"));
        QTest::newRow("save") << "SaveItem"
                              << "&Save" << QKeySequence(QStringLiteral("Ctrl+S"));
        QTest::newRow("exit") << "ExitItem"
                              << "Exit" << QKeySequence(QStringLiteral("Ctrl+Q"));
        QTest::newRow("auto-update") << "AutoUpdateItem"
                                     << "Auto-Update" << QKeySequence();
        QTest::newRow("check") << "UpdateCheckItem"
                               << "Check for Update" << QKeySequence();
        QTest::newRow("logging") << "AutoUpdateLoggingItem"
                                 << "Auto-Update Logging" << QKeySequence();
        QTest::newRow("about") << "AboutItem"
                               << "About" << QKeySequence();
        QTest::newRow("copy master") << "CopyMasterToClipboardItem"
                                     << "Copy Bitmap to Clipboard" << QKeySequence();
        QTest::newRow("copy final") << "MenuItem1"
                                    << "Copy Bitmap to Clipboard" << QKeySequence();
        QTest::newRow("commit") << "CommitItem"
                                << "Commit changes and continue" << QKeySequence();
    }
    void componentsCarryTheirDesign()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        FormPtr form = createForm();
        auto* action = form->findChild<QAction*>(name);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
    }

    void layoutMatchesTheDesign()
    {
        FormPtr form = createForm();
        for (const char* name : { "MasterPanel", "Panel1", "Panel2", "Panel3", "Panel4", "Panel5" })
            QVERIFY2(form->findChild<QWidget*>(QLatin1String(name)), name);
        for (const char* name : { "Master", "Selection", "Final" })
            QVERIFY2(form->findChild<Korvex::TImageEnView*>(QLatin1String(name)), name);
        for (const char* name : { "Taller", "Shorter", "Up", "Down" }) {
            auto* button = form->findChild<QToolButton*>(QLatin1String(name));
            QVERIFY2(button && !button->icon().isNull(), name);
            QCOMPARE(button->size(), QSize(64, 32));
        }
        QCOMPARE(form->Label1->text(), QStringLiteral("Selection:"));
        QCOMPARE(form->Label2->text(), QStringLiteral("Scale:"));
        QCOMPARE(form->Label3->text(), QStringLiteral("Percent"));
        QCOMPARE(form->Scale->minimum(), 1);
        QCOMPARE(form->Scale->maximum(), 300);
        QCOMPARE(form->Scale->value(), 90);
        QCOMPARE(form->MasterPanelWidth(), 185);
        QVERIFY(form->AutoUpdateItem->isChecked());
        QVERIFY(!form->AutoUpdateLoggingItem->isChecked());
        QVERIFY(!form->SaveAsItem->isEnabled());
        QVERIFY(!form->SaveItem->isEnabled());
    }

    void captionShowsVersionAndYears()
    {
        FormPtr form = createForm();
        const QString years = QUORREL_BUILD_YEAR == 2023 ? QStringLiteral("2023")
                                                         : QStringLiteral("2023,%1").arg(QUORREL_BUILD_YEAR);
        QVERIFY2(form->StdCaption.startsWith(QLatin1String("Quorrel")), qPrintable(form->StdCaption));
        QVERIFY2(form->StdCaption.contains(QLatin1String("1.03")), qPrintable(form->StdCaption));
        QVERIFY2(form->StdCaption.contains(years), qPrintable(form->StdCaption));
        QVERIFY(!form->StdCaption.contains(QLatin1String("X.YY")));
        QCOMPARE(form->windowTitle(), form->StdCaption);
    }

    void startUpFile_data()
    {
        QTest::addColumn<bool>("onCommandLine");
        QTest::addColumn<bool>("commandLineExists");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("command line") << true << true << false << true;
        QTest::newRow("missing on command line, stored") << true << false << true << true;
        QTest::newRow("stored only") << false << false << true << true;
        QTest::newRow("nothing") << false << false << false << false;
        QTest::newRow("missing everywhere") << true << false << false << false;
    }
    void startUpFile()
    {
        QFETCH(bool, onCommandLine);
        QFETCH(bool, commandLineExists);
        QFETCH(bool, stored);
        QFETCH(bool, loaded);
        if (stored)
            setSetting(QStringLiteral("CONFIG"), QStringLiteral("MasterFile"), m_picture);
        QStringList args;
        if (onCommandLine)
            args << (commandLineExists ? m_picture : m_dir.filePath(QStringLiteral("gone.png")));
        FormPtr form = startForm(args);
        // The window is there before the picture: it is read on the worker.
        QCOMPARE(form->Document->isBusy(), loaded);
        QVERIFY(form->Master->IEBitmap().IsEmpty());
        QTRY_VERIFY(!form->Document->isBusy());
        if (loaded) {
            QCOMPARE(form->Master->IEBitmap().Image().size(), QSize(64, 48));
            QCOMPARE(form->SaveName(), m_picture);
            QCOMPARE(form->windowTitle(), form->StdCaption + QStringLiteral(" - Tower.png"));
        } else {
            QVERIFY(form->Master->IEBitmap().IsEmpty());
            QCOMPARE(form->windowTitle(), form->StdCaption);
        }
        QVERIFY(!form->Edited());
    }

    // The command-line text cannot carry a double quote inside a name; the picture opens all
    // the same.
    void pictureNamedWithADoubleQuoteOpens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("inside") << "q\"x.png";
        QTest::newRow("with blanks") << "Tower \"at night\".png";
        QTest::newRow("first") << "\"quoted.png";
    }
    void pictureNamedWithADoubleQuoteOpens()
    {
        QFETCH(QString, name);
        const QString file = m_dir.filePath(name);
        QVERIFY(QFile::copy(m_picture, file));
        FormPtr form = createForm({ file });
        QCOMPARE(form->SaveName(), file);
        QCOMPARE(form->Master->IEBitmap().Image().size(), QSize(64, 48));
    }

    void storedScaleIsHeldInRange_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << "0" << 1;
        QTest::newRow("500") << "500" << 300;
        QTest::newRow("42") << "42" << 42;
        QTest::newRow("text") << "abc" << 90;
    }
    void storedScaleIsHeldInRange()
    {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        setSetting(QStringLiteral("CONFIG"), QStringLiteral("Scale"), stored);
        FormPtr form = createForm();
        QCOMPARE(form->Scale->value(), shown);
    }

    void storedBandIsPreviewedAtStartUp()
    {
        setSetting(QStringLiteral("CONFIG"), QStringLiteral("Selection"), QStringLiteral("(0,10) 64x20"));
        FormPtr form = createForm({ m_picture });
        QCOMPARE(GetSel(*form->Master), (TRect { 0, 10, 64, 30 }));
        QCOMPARE(form->Selection->IEBitmap().Image().size(), QSize(64, 20));
        QCOMPARE(form->Final->IEBitmap().Image().size(), QSize(64, 48 - 20 + 18));
    }

    void unreadableStoredBandMakesNoPreview()
    {
        setSetting(QStringLiteral("CONFIG"), QStringLiteral("Selection"), QStringLiteral("(0,10) 64X20"));
        FormPtr form = createForm({ m_picture });
        QVERIFY(GetSel(*form->Master).IsEmpty());
        QVERIFY(form->Final->IEBitmap().IsEmpty());
    }

    void bandCommands_data()
    {
        QTest::addColumn<TRect>("start");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<TRect>("band");
        QTest::addColumn<int>("finalHeight");
        // The picture is 64 x 48, Scale 90.
        QTest::newRow("taller") << TRect { 0, 10, 64, 20 } << "Taller" << false << TRect { 0, 9, 64, 20 }
                                << 48 - 11 + 10;
        QTest::newRow("taller shift at row 3")
            << TRect { 0, 3, 64, 20 } << "Taller" << true << TRect { 0, 0, 64, 20 } << 48 - 20 + 18;
        QTest::newRow("shorter") << TRect { 0, 10, 64, 20 } << "Shorter" << false << TRect { 0, 11, 64, 20 }
                                 << 48 - 9 + 8;
        QTest::newRow("shorter shift")
            << TRect { 0, 10, 64, 20 } << "Shorter" << true << TRect { 0, 15, 64, 20 } << 48 - 5 + 4;
        QTest::newRow("shorter to the bottom edge keeps the band")
            << TRect { 0, 19, 64, 20 } << "Shorter" << false << TRect { 0, 19, 64, 20 } << -1;
        QTest::newRow("shorter past the bottom edge keeps the band")
            << TRect { 0, 17, 64, 20 } << "Shorter" << true << TRect { 0, 17, 64, 20 } << -1;
        QTest::newRow("up") << TRect { 0, 10, 64, 20 } << "Up" << false << TRect { 0, 9, 64, 19 }
                            << 48 - 10 + 9;
        QTest::newRow("up shift") << TRect { 0, 10, 64, 20 } << "Up" << true << TRect { 0, 5, 64, 15 }
                                  << 48 - 10 + 9;
        QTest::newRow("up at the top loses a row")
            << TRect { 0, 0, 64, 20 } << "Up" << false << TRect { 0, 0, 64, 19 } << 48 - 19 + 17;
        QTest::newRow("down") << TRect { 0, 10, 64, 20 } << "Down" << false << TRect { 0, 11, 64, 21 }
                              << 48 - 10 + 9;
        QTest::newRow("down at the bottom loses a row")
            << TRect { 0, 28, 64, 48 } << "Down" << false << TRect { 0, 29, 64, 48 } << 48 - 19 + 17;
    }
    void bandCommands()
    {
        QFETCH(TRect, start);
        QFETCH(QString, command);
        QFETCH(bool, shift);
        QFETCH(TRect, band);
        QFETCH(int, finalHeight);
        FormPtr form = createForm({ m_picture });
        SetSel(*form->Master, start);
        form->Final->Assign(QImage());
        if (shift)
            QTest::keyPress(form.get(), Qt::Key_Shift, Qt::ShiftModifier);
        form->findChild<QToolButton*>(command)->click();
        if (shift)
            QTest::keyRelease(form.get(), Qt::Key_Shift);
        QCOMPARE(GetSel(*form->Master), band);
        if (finalHeight < 0)
            QVERIFY(form->Final->IEBitmap().IsEmpty());
        else
            QCOMPARE(form->Final->IEBitmap().Image().size(), QSize(64, finalHeight));
        // A new result is work that has not been written.
        QCOMPARE(form->Edited(), finalHeight >= 0);
        QVERIFY(INI().ReadString(QStringLiteral("CONFIG"), QStringLiteral("Selection"), QString()).isEmpty());
    }

    void upThenDownReturnsToTheBand()
    {
        FormPtr form = createForm({ m_picture });
        const TRect band { 0, 12, 64, 30 };
        SetSel(*form->Master, band);
        form->UpClick();
        form->DownClick();
        QCOMPARE(GetSel(*form->Master), band);
    }

    void draggedSelectionBecomesAFullWidthBand()
    {
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        Korvex::TImageEnView& master = *form->Master;
        const QRectF shown = master.ImageRect();
        const double scale = shown.width() / 64.0;
        auto client = [&](double x, double y) {
            return QPoint(int(shown.left() + (x + 0.5) * scale), int(shown.top() + (y + 0.5) * scale));
        };
        QTest::mousePress(&master, Qt::LeftButton, {}, client(20, 10));
        QTest::mouseMove(&master, client(30, 29));
        QTest::mouseRelease(&master, Qt::LeftButton, {}, client(30, 29));

        QCOMPARE(GetSel(master), (TRect { 0, 10, 64, 30 }));
        QCOMPARE(INI().ReadString(QStringLiteral("CONFIG"), QStringLiteral("Selection"), QString()),
            QStringLiteral("(0,10) 64x20"));
        const QImage band = form->Selection->IEBitmap().Image();
        QCOMPARE(band, rowPicture(64, 48).convertToFormat(QImage::Format_RGB888).copy(0, 10, 64, 20));
        QCOMPARE(form->Final->IEBitmap().Image().size(), QSize(64, 46));
        QVERIFY(form->Edited());
        QVERIFY(form->SaveItem->isEnabled());
    }

    void scaleChangeRecomputesAndMarksEdited()
    {
        FormPtr form = createForm({ m_picture });
        SetSel(*form->Master, TRect { 0, 0, 64, 60 });
        form->Scale->setValue(50);
        QCOMPARE(form->Final->IEBitmap().Image().size(), QSize(64, 24));
        QVERIFY(form->Edited());
        QVERIFY(form->SaveAsItem->isEnabled());
        QVERIFY(form->SaveItem->isEnabled());
    }

    // Without a band there is no result: nothing to save, and the caption keeps its name.
    void scaleChangeWithoutABandOffersNothingToSave()
    {
        FormPtr form = createForm({ m_picture });
        const QString caption = form->windowTitle();
        form->Scale->setValue(50);
        QVERIFY(!form->Edited());
        QVERIFY(!form->SaveAsItem->isEnabled());
        QVERIFY(!form->SaveItem->isEnabled());
        QCOMPARE(form->windowTitle(), caption);
    }

    void scale100GivesTheMasterWithoutAlpha()
    {
        const QString argb = m_dir.filePath(QStringLiteral("alpha.png"));
        const QImage source = rowPicture(40, 30, QImage::Format_ARGB32);
        QVERIFY(source.save(argb));
        FormPtr form = createForm({ argb });
        form->Scale->setValue(100);
        SetSel(*form->Master, TRect { 0, 5, 40, 25 });
        form->UpdatePreview();
        QCOMPARE(form->Final->IEBitmap().Image(), source.convertToFormat(QImage::Format_RGB888));
    }

    void commitMakesTheResultTheNextMaster()
    {
        FormPtr form = createForm({ m_picture });
        SetSel(*form->Master, TRect { 0, 0, 64, 20 });
        form->UpdatePreview();
        const QImage result = form->Final->IEBitmap().Image();
        form->CommitItemClick();
        QCOMPARE(form->Master->IEBitmap().Image(), result);
        QVERIFY(GetSel(*form->Master).IsEmpty());
        QCOMPARE(form->SaveName(), m_picture);
    }

    void destroyStoresScaleAndPanelWidth()
    {
        {
            FormPtr form = createForm();
            form->Scale->setValue(77);
            form->SetMasterPanelWidth(240);
        }
        QCOMPARE(INI().ReadInteger(QStringLiteral("CONFIG"), QStringLiteral("Scale"), 0), 77);
        QCOMPARE(INI().ReadInteger(Korvex::ScreenConfigSection(), QStringLiteral("MasterWidth"), 0), 240);
        FormPtr again = createForm();
        QCOMPARE(again->MasterPanelWidth(), 240);
    }

    void splitterDraggedRightWidensTheWindow()
    {
        FormPtr form = createForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const int before = form->width();
        const int designWidth = form->Panel1->width();
        form->SetMasterPanelWidth(form->MasterPanelWidth() + 100);
        Q_EMIT form->Splitter->splitterMoved(form->MasterPanelWidth(), 1);
        QTRY_VERIFY(form->width() >= before + 90);
        QTRY_VERIFY(form->Panel1->width() >= designWidth - 4);
    }

    void aboutHistoryIsTheTenLines()
    {
        const QStringList lines = TMainForm::UpdateHistory().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 10);
        QVERIFY(!TMainForm::UpdateHistory().endsWith(QLatin1Char('\n')));
        QCOMPARE(lines[0], QStringLiteral("Update History:"));
        QCOMPARE(lines[2], QStringLiteral("   v1.02   20 May 2024    \"Commit changes and continue\""));
        for (int i : { 3, 4, 5, 6, 7, 9 })
            QVERIFY2(lines[i].startsWith(QString(26, QLatin1Char(' '))) && lines[i][26] != QLatin1Char(' '),
                qPrintable(lines[i]));
    }

    void aboutShowsTheLogoAndHistory()
    {
        QVERIFY(QFile::exists(Korvex::KorvexLogoPath));
        FormPtr form = createForm();
        QString shown;
        QTimer::singleShot(50, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                shown = QString::fromLatin1(box->metaObject()->className());
                box->close();
            }
        });
        form->AboutItem->trigger();
        QCOMPARE(shown, QStringLiteral("Korvex::TAboutForm"));
    }

    void loggingItemStoresItsMarkAndSwitchesTheLog()
    {
        FormPtr form = createForm();
        const quint8 before = Korvex::Logging;
        QVERIFY(!form->AutoUpdateLoggingItem->isChecked());
        QCOMPARE(Korvex::Logging, before); // creation leaves the switch alone
        form->AutoUpdateLoggingItem->trigger();
        QVERIFY(form->AutoUpdateLoggingItem->isChecked());
        QCOMPARE(Korvex::Logging, quint8(1));
        QVERIFY(INI().ReadBool(QStringLiteral("CONFIG"), QStringLiteral("AutoUpdateLog"), false));
        form->AutoUpdateLoggingItem->trigger();
        QCOMPARE(Korvex::Logging, quint8(0));
        FormPtr again = createForm();
        QVERIFY(!again->AutoUpdateLoggingItem->isChecked());

        form->AutoUpdateItem->trigger();
        QCOMPARE(INI().ReadString(QStringLiteral("CONFIG"), QStringLiteral("AutoUpdate"), QString()),
            QStringLiteral("0"));
    }

    void windowCannotShrinkBelowItsDesign()
    {
        FormPtr form = createForm();
        QVERIFY(form->minimumWidth() >= 727);
        QVERIFY(form->minimumHeight() >= 617);
        // Never more than the screen offers.
        const QSize available = form->screen()->availableGeometry().size();
        QVERIFY(form->minimumWidth() <= available.width());
        QVERIFY(form->minimumHeight() <= available.height());
    }

    // An error escaping a handler goes to the error handler; it never unwinds through the
    // signal that called the handler.
    void handlerErrorsStopAtTheAdaptor()
    {
        QAction source;
        bool reached = false;
        connect(&source, &QAction::triggered, this, Quorrel::Guarded([&] {
            reached = true;
            throw Platform::Exception(QStringLiteral("broken handler"));
        }));
        QTest::ignoreMessage(QtWarningMsg, "Unhandled error in a handler: broken handler");
        source.trigger();
        QVERIFY(reached);
    }

    // Typed into Scale, a number above 300 becomes 300, not its first digits.
    void typedScaleAboveTheRangeClamps_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("value");
        QTest::newRow("500") << "500" << 300;
        QTest::newRow("301") << "301" << 300;
        QTest::newRow("300") << "300" << 300;
        QTest::newRow("45") << "45" << 45;
    }
    void typedScaleAboveTheRangeClamps()
    {
        QFETCH(QString, typed);
        QFETCH(int, value);
        FormPtr form = createForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->Scale->setFocus();
        form->Scale->selectAll();
        QTest::keyClicks(form->Scale, typed);
        QTest::keyClick(form->Scale, Qt::Key_Return);
        QCOMPARE(form->Scale->value(), value);
    }

    // Ctrl+A in the Scale box is Save as, not the box's select-all.
    void ctrlAInTheScaleBoxIsSaveAs()
    {
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        SetSel(*form->Master, TRect { 0, 10, 64, 30 });
        form->UpdatePreview();
        QVERIFY(form->SaveAsItem->isEnabled());
        QSignalSpy saveAs(form->SaveAsItem, &QAction::triggered);
        form->activateWindow();
        form->Scale->setFocus();
        QTRY_VERIFY(form->Scale->hasFocus());
        // The dialog the item opens is cancelled at once.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QApplication::activeModalWidget()->close();
        });
        QTest::keyClick(form->Scale, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(saveAs.count(), 1);
    }

    // The menus open from the keyboard: F10 opens the first menu.
    void f10OpensTheFileMenu()
    {
        FormPtr form = createForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QTRY_VERIFY(form->isActiveWindow());
        QTest::keyClick(form.get(), Qt::Key_F10);
        QTRY_COMPARE(form->menuBar()->activeAction(), form->File1->menuAction());
        QCOMPARE(form->File1->title().remove(QLatin1Char('&')), QStringLiteral("File"));
        QCOMPARE(form->Help1->title().remove(QLatin1Char('&')), QStringLiteral("Help"));
        QVERIFY(form->File1->title().startsWith(QLatin1Char('&')));
    }

    // A picture 20000 x 50 is not a one-pixel strip in Master: its rows stay tall enough to
    // drag a band on, and a point maps to its row.
    void veryWidePictureKeepsAUsableHeight()
    {
        const QString wide = m_dir.filePath(QStringLiteral("wide.png"));
        QVERIFY(rowPicture(20000, 50).save(wide));
        FormPtr form = createForm({ wide });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRectF shown = form->Master->ImageRect();
        QVERIFY2(shown.height() >= 48, qPrintable(QString::number(shown.height())));
        QVERIFY(shown.width() <= form->Master->width());
        const QPoint row25(int(shown.center().x()), int(shown.top() + shown.height() * 25.5 / 50));
        QCOMPARE(form->Master->ClientToBitMap(row25).y(), 25);
        QTest::mousePress(form->Master, Qt::LeftButton, {}, QPoint(row25.x(), int(shown.top() + 2)));
        QTest::mouseMove(form->Master, QPoint(row25.x() + 5, row25.y()));
        QTest::mouseRelease(form->Master, Qt::LeftButton, {}, QPoint(row25.x() + 5, row25.y()));
        QCOMPARE(GetSel(*form->Master).Left, 0);
        QCOMPARE(GetSel(*form->Master).Right, 20000);
        QVERIFY(GetSel(*form->Master).Height() >= 20);
    }

    void largeJpegShowsReducedWhileItLoads()
    {
        const QString jpeg = m_dir.filePath(QStringLiteral("Large.jpg"));
        QVERIFY(rowPicture(4000, 3000).save(jpeg, "JPEG"));
        FormPtr form = createForm({ m_picture });
        QSize shown;
        connect(form->Document, &Quorrel::BandDocument::previewLoaded, this,
            [&] { shown = form->Master->IEBitmap().Image().size(); });
        form->Document->setPreviewSize(QSize(400, 300));
        form->LoadFile(jpeg);
        // An eighth (it covers 400 x 300) while it loads, then the picture.
        QCOMPARE(shown, QSize(500, 375));
        QCOMPARE(form->Master->IEBitmap().Image().size(), QSize(4000, 3000));
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
