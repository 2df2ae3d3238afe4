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
#include "BandRowsInput.h"
#include "Main.h"
#include "PicturePaths.h"
#include "PicturePaths.h"
#include "QuorrelVersion.h"
#include "System.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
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
                              << "&Open" << QKeySequence(QStringLiteral("Ctrl+O"));
        QTest::newRow("save as") << "SaveAsItem"
                                 << "Save &as..." << QKeySequence(QStringLiteral("Ctrl+A"));
        QTest::newRow("save") << "SaveItem"
                              << "&Save" << QKeySequence(QStringLiteral("Ctrl+S"));
        QTest::newRow("exit") << "ExitItem"
                              << "E&xit" << QKeySequence(QStringLiteral("Ctrl+Q"));
        QTest::newRow("auto-update") << "AutoUpdateItem"
                                     << "Auto-&Update" << QKeySequence();
        QTest::newRow("check") << "UpdateCheckItem"
                               << "&Check for Update" << QKeySequence();
        QTest::newRow("logging") << "AutoUpdateLoggingItem"
                                 << "Auto-Update &Logging" << QKeySequence();
        QTest::newRow("about") << "AboutItem"
                               << "&About" << QKeySequence();
        QTest::newRow("copy master") << "CopyMasterToClipboardItem"
                                     << "&Copy Bitmap to Clipboard" << QKeySequence();
        QTest::newRow("copy final") << "MenuItem1"
                                    << "&Copy Bitmap to Clipboard" << QKeySequence();
        QTest::newRow("commit") << "CommitItem"
                                << "C&ommit changes and continue" << QKeySequence();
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
        // The About box shows the window's caption as the program's line and the copyright line.
        const QStringList about = Korvex::AboutCaptionLines(form->windowTitle());
        QCOMPARE(about.size(), 2);
        QVERIFY2(about[0].contains(QLatin1String("1.03")), qPrintable(about[0]));
        QVERIFY2(about[1].startsWith(QStringLiteral("\u00a9 ") + years), qPrintable(about[1]));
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

    // The command-line text cannot carry a double quote inside a name; as the program's entry
    // hands it over, the picture opens all the same.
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
        FormPtr form = createForm(Quorrel::WithAbsolutePicture({ QStringLiteral("quorrel"), name }, m_dir.path()).mid(1));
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
        QTest::addColumn<TRect>("selected");
        QTest::addColumn<int>("finalHeight");
        // The picture is 64 x 48, Scale 90.
        QTest::newRow("taller") << TRect { 0, 10, 64, 20 } << "Taller" << false << TRect { 0, 9, 64, 20 }
                                << TRect { 0, 9, 64, 20 } << 48 - 11 + 10;
        QTest::newRow("taller shift at row 3") << TRect { 0, 3, 64, 20 } << "Taller" << true
                                               << TRect { 0, 0, 64, 20 } << TRect { 0, 0, 64, 20 } << 48 - 20 + 18;
        QTest::newRow("shorter") << TRect { 0, 10, 64, 20 } << "Shorter" << false << TRect { 0, 11, 64, 20 }
                                 << TRect { 0, 11, 64, 20 } << 48 - 9 + 8;
        QTest::newRow("shorter shift") << TRect { 0, 10, 64, 20 } << "Shorter" << true << TRect { 0, 15, 64, 20 }
                                       << TRect { 0, 15, 64, 20 } << 48 - 5 + 4;
        QTest::newRow("shorter to the bottom edge keeps the band")
            << TRect { 0, 19, 64, 20 } << "Shorter" << false << TRect { 0, 19, 64, 20 } << TRect { 0, 19, 64, 20 }
            << 48 - 1 + 1;
        // The view selects the rows between the two edges in order; the band stays.
        QTest::newRow("shorter past the bottom edge selects between the edges")
            << TRect { 0, 17, 64, 20 } << "Shorter" << true << TRect { 0, 17, 64, 20 } << TRect { 0, 20, 64, 22 }
            << 48 - 3 + 3;
        QTest::newRow("up") << TRect { 0, 10, 64, 20 } << "Up" << false << TRect { 0, 9, 64, 19 }
                            << TRect { 0, 9, 64, 19 } << 48 - 10 + 9;
        QTest::newRow("up shift") << TRect { 0, 10, 64, 20 } << "Up" << true << TRect { 0, 5, 64, 15 }
                                  << TRect { 0, 5, 64, 15 } << 48 - 10 + 9;
        QTest::newRow("up at the top loses a row") << TRect { 0, 0, 64, 20 } << "Up" << false
                                                   << TRect { 0, 0, 64, 19 } << TRect { 0, 0, 64, 19 } << 48 - 19 + 17;
        QTest::newRow("down") << TRect { 0, 10, 64, 20 } << "Down" << false << TRect { 0, 11, 64, 21 }
                              << TRect { 0, 11, 64, 21 } << 48 - 10 + 9;
        QTest::newRow("down at the bottom loses a row")
            << TRect { 0, 28, 64, 48 } << "Down" << false << TRect { 0, 29, 64, 48 } << TRect { 0, 29, 64, 48 }
            << 48 - 19 + 17;
    }
    // The buttons change the document's band, which the view, the row boxes and the result
    // follow; the band they start from is the document's, not what the view happens to show.
    void bandCommands()
    {
        QFETCH(TRect, start);
        QFETCH(QString, command);
        QFETCH(bool, shift);
        QFETCH(TRect, band);
        QFETCH(TRect, selected);
        QFETCH(int, finalHeight);
        FormPtr form = createForm({ m_picture });
        form->MakePreview(start);
        // A selection set in the view alone is no band.
        SetSel(*form->Master, TRect { 0, 30, 64, 40 });
        if (shift)
            QTest::keyPress(form.get(), Qt::Key_Shift, Qt::ShiftModifier);
        form->findChild<QToolButton*>(command)->click();
        if (shift)
            QTest::keyRelease(form.get(), Qt::Key_Shift);
        QCOMPARE(form->Document->band(), band);
        QCOMPARE(GetSel(*form->Master), selected);
        QCOMPARE(form->FirstRow->value(), band.Top);
        QCOMPARE(form->BandRows->value(), band.Height());
        QCOMPARE(form->Final->IEBitmap().Image().size(), QSize(64, finalHeight));
        // A new result is work that has not been written.
        QVERIFY(form->Edited());
        QVERIFY(INI().ReadString(QStringLiteral("CONFIG"), QStringLiteral("Selection"), QString()).isEmpty());
    }

    // Rows typed as a first row and a height, held within the picture with the reason told.
    void typedRowsAreHeldWithinThePicture_data()
    {
        QTest::addColumn<bool>("firstRowTyped");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<QString>("reason");
        // A picture of 4000 rows.
        QTest::newRow("first row as typed") << true << 1000 << 2000 << 1000 << 3000 << "";
        QTest::newRow("first row ending at the last row") << true << 2000 << 2000 << 2000 << 4000 << "";
        QTest::newRow("first row past the end") << true << 3500 << 2000 << 2000 << 4000
                                                << "A band of 2000 rows ends at the last row, 3999: it starts at row 2000 at most";
        QTest::newRow("first row below 0") << true << -5 << 10 << 0 << 10 << "The first row of the picture is row 0";
        QTest::newRow("first row with a height over the picture")
            << true << 7 << 9000 << 0 << 4000 << "A band of 4000 rows ends at the last row, 3999: it starts at row 0 at most";
        QTest::newRow("height as typed") << false << 1000 << 2000 << 1000 << 3000 << "";
        QTest::newRow("height past the end") << false << 3000 << 2000 << 3000 << 4000
                                             << "A band from row 3000 holds 1000 rows at most: the last row is 3999";
        QTest::newRow("height 0") << false << 10 << 0 << 10 << 11 << "A band holds at least one row";
        QTest::newRow("height from a first row past the end") << false << 5000 << 3 << 3999 << 4000
                                                              << "A band from row 3999 holds 1 row at most: the last row is 3999";
    }
    void typedRowsAreHeldWithinThePicture()
    {
        QFETCH(bool, firstRowTyped);
        QFETCH(int, first);
        QFETCH(int, height);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(QString, reason);
        const Quorrel::TypedBand typed = firstRowTyped ? Quorrel::BandFromFirstRow(first, height, 4000)
                                                       : Quorrel::BandFromHeight(first, height, 4000);
        QCOMPARE(typed.rows.top, top);
        QCOMPARE(typed.rows.bottom, bottom);
        QCOMPARE(typed.reason, reason);
    }

    // The row boxes, the buttons and the drag change one band, the document's, and each shows
    // what the others did.
    void rowBoxesFollowAndChangeTheBand()
    {
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->FirstRow->isEnabled());
        form->FirstRow->setFocus();
        form->FirstRow->selectAll();
        QTest::keyClicks(form->FirstRow, QStringLiteral("12"));
        QTest::keyClick(form->FirstRow, Qt::Key_Return);
        QCOMPARE(form->Document->band(), (TRect { 0, 12, 64, 13 }));
        form->BandRows->setFocus();
        form->BandRows->selectAll();
        QTest::keyClicks(form->BandRows, QStringLiteral("20"));
        QTest::keyClick(form->BandRows, Qt::Key_Return);
        QCOMPARE(form->Document->band(), (TRect { 0, 12, 64, 32 }));
        QCOMPARE(GetSel(*form->Master), (TRect { 0, 12, 64, 32 }));
        QCOMPARE(form->Final->IEBitmap().Image().size(), QSize(64, 48 - 20 + 18));
        QCOMPARE(INI().ReadString(QStringLiteral("CONFIG"), QStringLiteral("Selection"), QString()),
            QStringLiteral("(0,12) 64x20"));
        form->UpClick();
        QCOMPARE(form->FirstRow->value(), 11);
        QCOMPARE(form->BandRows->value(), 20);
        // Typed past the picture: held, and the status bar says why.
        form->BandRows->selectAll();
        QTest::keyClicks(form->BandRows, QStringLiteral("99"));
        QTest::keyClick(form->BandRows, Qt::Key_Return);
        QCOMPARE(form->Document->band(), (TRect { 0, 11, 64, 48 }));
        QCOMPARE(form->BandRows->value(), 37);
        QCOMPARE(form->statusBar()->currentMessage(),
            QStringLiteral("A band from row 11 holds 37 rows at most: the last row is 47"));
        SetSel(*form->Master, TRect { 5, 2, 9, 6 });
        form->MasterSelectionChange();
        QCOMPARE(form->FirstRow->value(), 2);
        QCOMPARE(form->BandRows->value(), 4);
    }

    // The status bar tells the picture, the band's rows, the result, the zoom and whether the
    // work is written.
    void statusBarTellsSizesAndState()
    {
        const QString jpeg = m_dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(rowPicture(600, 400).save(jpeg, "JPEG"));
        FormPtr form = createForm({ jpeg });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->PictureStatus->text(), QStringLiteral("600 \u00D7 400, 8-bit RGB, JPEG"));
        QCOMPARE(form->BandStatus->text(), QStringLiteral("no band"));
        QCOMPARE(form->ResultStatus->text(), QStringLiteral("no result"));
        QVERIFY(!form->EditedStatus->isVisible());
        form->MakePreview(TRect { 0, 100, 600, 300 });
        QCOMPARE(form->BandStatus->text(), QStringLiteral("rows 100\u2013299, 200 rows"));
        QCOMPARE(form->ResultStatus->text(), QStringLiteral("result 600 \u00D7 380"));
        QCOMPARE(form->EditedStatus->text(), QStringLiteral("unsaved"));
        QVERIFY(form->EditedStatus->isVisible());
        const int percent = qRound(form->Master->Zoom() * 100);
        QVERIFY2(form->ZoomStatus->text().startsWith(QStringLiteral("zoom %1 %").arg(percent)),
            qPrintable(form->ZoomStatus->text()));
        for (QWidget* part : { static_cast<QWidget*>(form->statusBar()), static_cast<QWidget*>(form->PictureStatus),
                 static_cast<QWidget*>(form->BandStatus), static_cast<QWidget*>(form->ResultStatus),
                 static_cast<QWidget*>(form->ZoomStatus), static_cast<QWidget*>(form->FirstRow),
                 static_cast<QWidget*>(form->BandRows), static_cast<QWidget*>(form->RowsBar) })
            QVERIFY2(!part->accessibleName().isEmpty(), qPrintable(part->objectName()));
    }

    // A band whose new height rounds to no row says so in the Final view, as the batch mode
    // words it; a band that keeps a row says nothing.
    void bandKeepingNoRowIsTold()
    {
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->Scale->setValue(50);
        form->MakePreview(TRect { 0, 10, 64, 11 });
        QVERIFY(form->NoRowNote->isVisible());
        QCOMPARE(form->NoRowNote->text(), QStringLiteral("The band of 1 row: at 50 percent no row of it would be left"));
        form->Scale->setValue(150);
        QVERIFY(!form->NoRowNote->isVisible());
    }

    // With the Master view focused, the arrows move the band (Shift: five rows) and Page Up /
    // Page Down move its top edge; the buttons' keys work anywhere in the window.
    void keysMoveTheBand_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("onMaster");
        QTest::addColumn<TRect>("band");
        // From rows 10 to 29.
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << true << TRect { 0, 9, 64, 29 };
        QTest::newRow("shift down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << true
                                    << TRect { 0, 15, 64, 35 };
        QTest::newRow("page up is taller") << int(Qt::Key_PageUp) << 0 << true
                                           << TRect { 0, 9, 64, 30 };
        QTest::newRow("shift page down is shorter") << int(Qt::Key_PageDown)
                                                    << int(Qt::ShiftModifier) << true << TRect { 0, 15, 64, 30 };
        QTest::newRow("alt+up from the scale box") << int(Qt::Key_Up) << int(Qt::AltModifier)
                                                   << false << TRect { 0, 9, 64, 29 };
        QTest::newRow("alt+shift+page up from the scale box")
            << int(Qt::Key_PageUp) << int(Qt::AltModifier | Qt::ShiftModifier) << false
            << TRect { 0, 5, 64, 30 };
    }
    void keysMoveTheBand()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, onMaster);
        QFETCH(TRect, band);
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QTRY_VERIFY(form->isActiveWindow());
        form->MakePreview(TRect { 0, 10, 64, 30 });
        QWidget* target = onMaster ? static_cast<QWidget*>(form->Master) : static_cast<QWidget*>(form->Scale);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        const int scale = form->Scale->value();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form->Document->band(), band);
        QCOMPARE(form->Scale->value(), scale);
    }

    // Tab reaches the three views, and the menu key or Shift+F10 opens a view's menu.
    void viewsTakeFocusAndOpenTheirMenuByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << 0;
        QTest::newRow("shift+f10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void viewsTakeFocusAndOpenTheirMenuByKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QTRY_VERIFY(form->isActiveWindow());
        QSet<QWidget*> reached;
        form->Master->setFocus();
        for (int i = 0; i < 12; ++i) {
            reached.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* view : { static_cast<QWidget*>(form->Master), static_cast<QWidget*>(form->Selection),
                 static_cast<QWidget*>(form->Final) })
            QVERIFY2(reached.contains(view), qPrintable(view->objectName()));
        form->Final->setFocus();
        QTRY_VERIFY(form->Final->hasFocus());
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(form->FinalPopupMenu->isVisible());
            opened = true;
            form->FinalPopupMenu->close();
        });
        QTest::keyClick(form->Final, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(opened);
    }

    // Every menu, the menu bar and the popup menus alike: each item has one Alt letter, and no
    // two items of a menu share one.
    void everyMenuItemHasItsOwnMnemonic()
    {
        FormPtr form = createForm({ m_picture });
        QList<QMenu*> menus = form->findChildren<QMenu*>();
        QVERIFY(menus.size() >= 6);
        auto check = [](const QString& where, const QList<QAction*>& actions) {
            QSet<QChar> letters;
            for (QAction* action : actions) {
                if (action->isSeparator())
                    continue;
                const QString text = action->text();
                const qsizetype at = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
                QVERIFY2(at >= 0, qPrintable(where + QStringLiteral(": ") + text));
                const QChar letter = text[at + 1].toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(where + QStringLiteral(": ") + text));
                letters.insert(letter);
            }
        };
        check(QStringLiteral("menu bar"), form->menuBar()->actions());
        for (QMenu* menu : menus) {
            // A menu filled when it opens.
            Q_EMIT menu->aboutToShow();
            check(menu->objectName(), menu->actions());
        }
    }

    // Ctrl+Z and Ctrl+Shift+Z in the Scale box take back and do again what was typed there;
    // the commit history keeps the keys elsewhere. The box shows the value in use.
    void scaleBoxUndoesItsTyping()
    {
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QTRY_VERIFY(form->isActiveWindow());
        auto* undoItem = form->findChild<QAction*>(QStringLiteral("UndoItem"));
        QVERIFY(undoItem);
        QSignalSpy commitUndone(undoItem, &QAction::triggered);
        form->Scale->setFocus();
        QTRY_VERIFY(form->Scale->hasFocus());
        form->Scale->selectAll();
        QTest::keyClicks(form->Scale, QStringLiteral("150"));
        QCOMPARE(form->Scale->value(), 150);
        form->Scale->selectAll();
        QTest::keyClicks(form->Scale, QStringLiteral("0"));
        QCOMPARE(form->Scale->value(), 1);
        QCOMPARE(form->Scale->text(), QStringLiteral("1"));
        QTest::keyClick(form->Scale, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->Scale->value(), 150);
        QTest::keyClick(form->Scale, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form->Scale->value(), 1);
        QCOMPARE(form->Document->scale(), 1);
        QCOMPARE(commitUndone.count(), 0);
    }

    // Zoomed in, a drag selects the exact rows under the pointer; the View menu's items act on
    // the focused view, and a new picture opens fitted.
    void zoomedDragSelectsExactRows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("zoom");
        QTest::newRow("100 %") << "Zoom100Item" << 1.0;
        QTest::newRow("zoom in") << "ZoomInItem" << 1.5;
    }
    void zoomedDragSelectsExactRows()
    {
        QFETCH(QString, item);
        QFETCH(double, zoom);
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->Master->setFocus();
        form->Zoom100Item->trigger();
        if (item != QLatin1String("Zoom100Item"))
            form->findChild<QAction*>(item)->trigger();
        QCOMPARE(form->Master->Zoom(), zoom);
        QVERIFY(form->Master->IsZoomed());
        QVERIFY(form->ZoomStatus->text().startsWith(QStringLiteral("zoom %1 %").arg(qRound(zoom * 100))));
        const QRectF shown = form->Master->ImageRect();
        auto at = [&](int row) { return QPoint(int(shown.center().x()), int(shown.top() + (row + 0.5) * zoom)); };
        QTest::mousePress(form->Master, Qt::LeftButton, {}, at(7));
        QTest::mouseMove(form->Master, at(19));
        QTest::mouseRelease(form->Master, Qt::LeftButton, {}, at(19));
        QCOMPARE(form->Document->band(), (TRect { 0, 7, 64, 20 }));
        QCOMPARE(form->FirstRow->value(), 7);
        QCOMPARE(form->BandRows->value(), 13);
        form->ZoomFitItem->trigger();
        QVERIFY(!form->Master->IsZoomed());
        form->Master->Zoom100();
        QVERIFY(form->Document->open(m_picture).succeeded());
        QVERIFY(!form->Master->IsZoomed());
    }

    // The result view shows a small result at 100 % at most until asked for more.
    void finalViewDoesNotEnlargeASmallResult()
    {
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->MakePreview(TRect { 0, 10, 64, 20 });
        QTRY_COMPARE(form->Final->Zoom(), 1.0);
        QCOMPARE(form->Final->ImageRect().size(), QSizeF(64, 47));
        QVERIFY(form->Master->Zoom() > 1.0);
        form->Final->setFocus();
        form->ZoomInItem->trigger();
        QCOMPARE(form->Final->Zoom(), 1.5);
    }

    // A place stored for a larger screen (or at another scale factor) opens within this one.
    void storedPlaceOffTheScreenOpensOnIt()
    {
        setSetting(Korvex::ScreenConfigSection(), QStringLiteral("MainFormPos"), QStringLiteral("5000,4000,3000,2000"));
        FormPtr form = createForm();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(area.contains(form->frameGeometry()),
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(form->x()).arg(form->y()).arg(form->width()).arg(form->height())));
    }

    void upThenDownReturnsToTheBand()
    {
        FormPtr form = createForm({ m_picture });
        const TRect band { 0, 12, 64, 30 };
        form->MakePreview(band);
        form->UpClick();
        form->DownClick();
        QCOMPARE(GetSel(*form->Master), band);
        QCOMPARE(form->Document->band(), band);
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
        form->MakePreview(TRect { 0, 0, 64, 60 });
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

    void scale100GivesTheMasterWithItsAlpha()
    {
        const QString argb = m_dir.filePath(QStringLiteral("alpha.png"));
        const QImage source = rowPicture(40, 30, QImage::Format_ARGB32);
        QVERIFY(source.save(argb));
        FormPtr form = createForm({ argb });
        form->Scale->setValue(100);
        form->MakePreview(TRect { 0, 5, 40, 25 });
        const QImage shown = form->Final->IEBitmap().Image();
        QVERIFY(shown.hasAlphaChannel());
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), source);
    }

    void commitMakesTheResultTheNextMaster()
    {
        FormPtr form = createForm({ m_picture });
        form->MakePreview(TRect { 0, 0, 64, 20 });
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

    // Ctrl+A in the number boxes is Save as, not the box's select-all.
    void ctrlAInANumberBoxIsSaveAs_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("Scale") << "Scale";
        QTest::newRow("first row") << "FirstRow";
        QTest::newRow("rows") << "BandRows";
    }
    void ctrlAInANumberBoxIsSaveAs()
    {
        QFETCH(QString, box);
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->MakePreview(TRect { 0, 10, 64, 30 });
        QVERIFY(form->SaveAsItem->isEnabled());
        QSignalSpy saveAs(form->SaveAsItem, &QAction::triggered);
        auto* focused = form->findChild<QSpinBox*>(box);
        QVERIFY(focused);
        form->activateWindow();
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        // The dialog the item opens is cancelled at once.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            QApplication::activeModalWidget()->close();
        });
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(saveAs.count(), 1);
    }

    // In the row boxes Ctrl+Z and Ctrl+Shift+Z are the commit history's, as everywhere but
    // in the Scale box.
    void rowBoxesLeaveUndoToTheCommits_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("first row") << "FirstRow";
        QTest::newRow("rows") << "BandRows";
    }
    void rowBoxesLeaveUndoToTheCommits()
    {
        QFETCH(QString, box);
        FormPtr form = createForm({ m_picture });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->MakePreview(TRect { 0, 10, 64, 30 });
        QVERIFY(form->Document->commit().succeeded());
        auto* undoItem = form->findChild<QAction*>(QStringLiteral("UndoItem"));
        auto* redoItem = form->findChild<QAction*>(QStringLiteral("RedoItem"));
        QVERIFY(undoItem && redoItem);
        QTRY_VERIFY(undoItem->isEnabled());
        QSignalSpy undone(undoItem, &QAction::triggered);
        QSignalSpy redone(redoItem, &QAction::triggered);
        auto* focused = form->findChild<QSpinBox*>(box);
        QVERIFY(focused);
        form->activateWindow();
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undone.count(), 1);
        QTRY_VERIFY(redoItem->isEnabled());
        QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(redone.count(), 1);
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
        const QPoint row25(int(shown.center().x()), qRound(shown.top() + shown.height() * 25.5 / 50));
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
