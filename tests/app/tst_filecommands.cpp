// SPDX-License-Identifier: MIT
// The main window's file commands: opening, the save proposals and where results are
// written, leaving with the question, copying to the clipboard, and a failed save.
#include "Common.h"
#include "Exceptions.h"
#include "FileDialogs.h"
#include "Korvex.CommandLine.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.Prompts.h"
#include "Korvex.VCL.Helpers.h"
#include "Main.h"
#include "Menus.h"
#include "System.h"
#include "TestFiles.h"
#include "TestPictures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorSpace>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using Korvex::TImageEnViewHelper::SetSel;
using Platform::TRect;
using Quorrel::TOutcome;
using TestPictures::rowPicture;

namespace {

using FormPtr = std::unique_ptr<TMainForm, Platform::TForm::Deleter>;

const QString kConfig = QStringLiteral("CONFIG");

// Runs `answer` on the first modal dialog that appears while `action` runs.
template<class Dialog>
void answerDialog(const std::function<void(Dialog*)>& answer, const std::function<void()>& action)
{
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer.stop();
            answer(dialog);
        }
    });
    timer.start();
    action();
}

} // namespace

class TestFileCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;

    // The form as the program starts it: the picture is still being read. stored: settings of
    // the section "CONFIG" as the last session left them.
    FormPtr startForm(const QString& picture, const QMap<QString, QString>& stored = {})
    {
        QSettings(INI().FileName(), QSettings::NativeFormat).clear();
        for (auto value = stored.begin(); value != stored.end(); ++value)
            INI().WriteString(kConfig, value.key(), value.value());
        const QByteArray name = picture.toUtf8();
        const char* argv[] = { "quorrel", name.constData() };
        Platform::SetProcessArguments(2, argv);
        Korvex::InitCommandLine();
        return Platform::MakeForm<TMainForm>();
    }
    // The form once the picture is in.
    FormPtr createForm(const QString& picture, const QMap<QString, QString>& stored = {})
    {
        FormPtr form = startForm(picture, stored);
        if (!QTest::qWaitFor([&] { return !form->Document->isBusy(); }))
            QTest::qFail("the start-up picture was still loading", __FILE__, __LINE__);
        return form;
    }
    // A band made and the scale changed: the work is edited.
    static void edit(TMainForm& form)
    {
        SetSel(*form.Master, TRect { 0, 10, 64, 30 });
        form.MasterSelectionChange();
        form.Scale->setValue(50);
        QVERIFY(form.Edited());
    }

private Q_SLOTS:
    void init()
    {
        m_picture = m_dir.filePath(QStringLiteral("Pics/Tower.png"));
        QDir().mkpath(m_dir.filePath(QStringLiteral("Pics")));
        QVERIFY(rowPicture(64, 48).save(m_picture));
        QFile::remove(m_dir.filePath(QStringLiteral("Pics/Final.PNG")));
        Korvex::AutoReply = false;
    }

    void saveNextToTheOpenedPictureWritesFinalPng()
    {
        FormPtr form = createForm(m_picture);
        edit(*form);
        form->SaveItem->trigger();
        const QString written = m_dir.filePath(QStringLiteral("Pics/Final.PNG"));
        QVERIFY(QFileInfo::exists(written));
        QCOMPARE(QImage(written).convertToFormat(QImage::Format_RGB888), form->Final->IEBitmap().Image());
        QCOMPARE(
            INI().ReadString(kConfig, QStringLiteral("FinalName"), QString()), QStringLiteral("Final.PNG"));
        QCOMPARE(INI().ReadString(kConfig, QStringLiteral("SaveDir"), QString()),
            m_dir.filePath(QStringLiteral("Pics/")));
        // After a save the result is written: Save waits for the next change, Save as stays
        // available for another format.
        QVERIFY(form->SaveAsItem->isEnabled());
        QVERIFY(!form->SaveItem->isEnabled());
        QVERIFY(!form->Edited());
        QCOMPARE(form->windowTitle(), form->StdCaption + QStringLiteral(" - Final.PNG"));
        // A PNG keeps all the result holds: the status bar tells the save and nothing else.
        QTRY_COMPARE(form->statusBar()->currentMessage(), QStringLiteral("Saved \"Final.PNG\""));
        // The opened picture itself is untouched.
        QCOMPARE(QImage(m_picture).convertToFormat(QImage::Format_RGB888), rowPicture(64, 48));
    }

    void saveIntoTheStoredFolderUsesThePicturesName()
    {
        FormPtr form = createForm(m_picture);
        const QString out = m_dir.filePath(QStringLiteral("Out"));
        QDir().mkpath(out);
        INI().WriteString(kConfig, QStringLiteral("SaveDir"), out + QLatin1Char('/'));
        edit(*form);
        form->SaveItem->trigger();
        QVERIFY(QFileInfo::exists(out + QStringLiteral("/Tower.PNG")));
    }

    void saveAsProposesTheNearestExistingFolder()
    {
        FormPtr form = createForm(m_picture);
        INI().WriteString(
            kConfig, QStringLiteral("SaveDir"), m_dir.filePath(QStringLiteral("Pics/deleted/deeper/")));
        edit(*form);
        QString shownFolder;
        QString shownName;
        answerDialog<QFileDialog>(
            [&](QFileDialog* dialog) {
                QCOMPARE(dialog->objectName(), QStringLiteral("SaveDialog"));
                QCOMPARE(dialog->nameFilters(), Quorrel::SavePictureFilters());
                shownFolder = dialog->directory().absolutePath();
                shownName = dialog->selectedFiles().value(0);
                dialog->reject();
            },
            [&] { form->SaveAsItem->trigger(); });
        QCOMPARE(shownFolder, m_dir.filePath(QStringLiteral("Pics")));
        QVERIFY2(shownName.endsWith(QLatin1String("/Final.PNG")), qPrintable(shownName));
        // Cancelled: nothing written, still edited.
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("Pics/Final.PNG"))));
        QVERIFY(form->Edited());
    }

    // The classic list in its order without the formats this build cannot write, then the
    // formats written besides them.
    void saveFilterListKeepsItsOrder()
    {
        QStringList names;
        for (const QString& filter : Quorrel::SavePictureFilters())
            names << filter.left(filter.indexOf(QLatin1String(" (")));
        const QStringList expected { "Portable Network Graphics", "JPEG Image", "Windows Bitmap", "TIFF Image",
            "GIF Image", "Photoshop PSD", "Scalable Vector Graphics", "Adobe PDF", "PostScript", "JPEG2000",
            "JPEG2000 Code Stream", "Windows Icon", "PaintBrush", "Targa Image", "Portable Pixmap", "Wireless Bitmap",
            "Multipage PCX", "DirectDraw Surface", "WebP Image", "AVIF Image", "JPEG XL Image", "Apple Icon Image",
            "X11 Bitmap", "X11 Pixmap", "Windows Cursor" };
        QCOMPARE(names, expected);
        QCOMPARE(Quorrel::SavePictureFilters().at(1),
            QStringLiteral("JPEG Image (*.jpeg;*.jpg) (*.jpeg *.jpg *.jpe *.jif *.jfif)"));
        for (const char* mask : { "*.webp", "*.heic", "*.heif", "*.avif", "*.jxl", "*.dcm", "*.mng" })
            QVERIFY(Quorrel::OpenPictureFilters().first().contains(QLatin1String(mask)));
    }

    // A name typed without an extension gets the chosen filter's; a typed extension decides.
    void saveAsAddsTheFiltersExtension_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "Portable Network Graphics" << "Result" << "Result.png" << QByteArray("png");
        QTest::newRow("jpeg") << "JPEG Image" << "Result" << "Result.jpg" << QByteArray("jpeg");
        QTest::newRow("webp") << "WebP Image" << "Result" << "Result.webp" << QByteArray("webp");
        QTest::newRow("typed extension") << "Portable Network Graphics" << "Result.bmp" << "Result.bmp"
                                         << QByteArray("bmp");
    }
    void saveAsAddsTheFiltersExtension()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        FormPtr form = createForm(m_picture);
        edit(*form);
        answerDialog<QFileDialog>(
            [&](QFileDialog* dialog) {
                // The filter chosen as a user chooses it, from the type list by the keyboard.
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                types->setFocus();
                while (!types->currentText().startsWith(filter + QLatin1String(" (")) && types->currentIndex() + 1 < types->count())
                    QTest::keyClick(types, Qt::Key_Down);
                QVERIFY(types->currentText().startsWith(filter));
                // Typed as a user types it: selectFile() leaves a focused name box alone.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(typed);
                QMetaObject::invokeMethod(dialog, "accept");
            },
            [&] { form->SaveAsItem->trigger(); });
        const QString path = m_dir.filePath(QStringLiteral("Pics/") + written);
        QTRY_VERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(QImageReader::imageFormat(path), format);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("Pics/") + typed)) || typed == written);
        QCOMPARE(form->SaveName(), path);
        QVERIFY(!form->Edited());
    }

    // The type list shows each format's name with its extensions once, as the filter names them.
    void saveTypeListShowsEachMaskOnce()
    {
        FormPtr form = createForm(m_picture);
        edit(*form);
        QStringList shown;
        answerDialog<QFileDialog>(
            [&](QFileDialog* dialog) {
                if (const auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                    for (int i = 0; i < types->count(); ++i)
                        shown << types->itemText(i);
                dialog->reject();
            },
            [&] { form->SaveAsItem->trigger(); });
        QCOMPARE(shown.size(), Quorrel::SavePictureFilters().size());
        QCOMPARE(shown.first(), QStringLiteral("Portable Network Graphics (*.png)"));
        QCOMPARE(shown.at(1), QStringLiteral("JPEG Image (*.jpeg;*.jpg)"));
    }

    // Exit, closing the window and opening another picture all ask; Yes saves as Ctrl+S does
    // (next to the picture, never over it), No goes on, and Cancel, Escape and the box's close
    // button keep the window and the work.
    void leavingAsks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("written");
        for (const char* how : { "exit", "close", "open" }) {
            QTest::addRow("%s, yes", how) << how << "Yes" << true << true;
            QTest::addRow("%s, no", how) << how << "No" << true << false;
            QTest::addRow("%s, cancel", how) << how << "Cancel" << false << false;
            QTest::addRow("%s, escape", how) << how << "Escape" << false << false;
            QTest::addRow("%s, close box", how) << how << "CloseBox" << false << false;
        }
    }
    void leavingAsks()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, goesOn);
        QFETCH(bool, written);
        const QString other = m_dir.filePath(QStringLiteral("Other.png"));
        QVERIFY(rowPicture(20, 10).save(other));
        FormPtr form = createForm(m_picture);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        edit(*form);
        const QImage result = form->Final->IEBitmap().Image();
        QString question;
        answerDialog<QMessageBox>(
            [&](QMessageBox* box) {
                question = box->text();
                if (answer == QLatin1String("Escape")) {
                    QTest::keyClick(box, Qt::Key_Escape);
                    return;
                }
                if (answer == QLatin1String("CloseBox")) {
                    box->close();
                    return;
                }
                for (QAbstractButton* button : box->buttons())
                    if (button->text().remove(QLatin1Char('&')) == answer)
                        button->click();
            },
            [&] {
                if (how == QLatin1String("exit"))
                    form->ExitItem->trigger();
                else if (how == QLatin1String("close"))
                    form->close();
                else
                    form->LoadFile(other);
            });
        QCOMPARE(question, QStringLiteral("Save your edits?"));
        const QString finalPng = m_dir.filePath(QStringLiteral("Pics/Final.PNG"));
        QCOMPARE(QFileInfo::exists(finalPng), written);
        if (written)
            QCOMPARE(QImage(finalPng).convertToFormat(QImage::Format_RGB888), result);
        // The opened picture itself is never replaced.
        QCOMPARE(QImage(m_picture).convertToFormat(QImage::Format_RGB888), rowPicture(64, 48));
        if (how == QLatin1String("open")) {
            QCOMPARE(form->SaveName(), goesOn ? other : (written ? finalPng : m_picture));
            QCOMPARE(form->Master->IEBitmap().Image().size(), goesOn ? QSize(20, 10) : QSize(64, 48));
        } else {
            QCOMPARE(form->isVisible(), !goesOn);
        }
        if (!goesOn)
            QVERIFY(form->Edited());
    }

    void failedStartUpLoadIsToldOverTheShownWindow()
    {
        const QString broken = m_dir.filePath(QStringLiteral("Pics/Broken.png"));
        QVERIFY(TestFiles::writeBytes(broken, "\x89PNG\r\n\x1a\n not a picture after all"));
        FormPtr form = startForm(broken);
        form->show();
        QString told;
        bool windowShown = false;
        answerDialog<QMessageBox>(
            [&](QMessageBox* box) {
                told = box->text();
                windowShown = form->isVisible();
                box->accept();
            },
            [&] { QTRY_VERIFY(!form->Document->isBusy()); });
        QVERIFY2(told.contains(broken), qPrintable(told));
        QVERIFY(windowShown);
        QVERIFY(form->Master->IEBitmap().IsEmpty());
        QCOMPARE(form->windowTitle(), form->StdCaption);
        // The file stays as it was.
        QVERIFY(QFileInfo(broken).size() > 0);
    }

    void exitWithoutEditsDoesNotAsk()
    {
        FormPtr form = createForm(m_picture);
        form->show();
        Korvex::AutoReply = false;
        form->ExitItem->trigger();
        QVERIFY(!form->isVisible());
    }

    void failedSaveKeepsTheWorkEdited()
    {
        FormPtr form = createForm(m_picture);
        // A folder where the result would go: the write fails.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Pics/Final.PNG"))));
        edit(*form);
        const QString caption = form->windowTitle();
        QString told;
        answerDialog<QMessageBox>([&](QMessageBox* box) { told = box->text(), box->accept(); },
            [&] { QCOMPARE(form->SaveItemClick().kind, Quorrel::TOutcome::Failed); });
        QVERIFY2(told.contains(m_dir.filePath(QStringLiteral("Pics/Final.PNG"))), qPrintable(told));
        QVERIFY(!form->statusBar()->currentMessage().startsWith(QStringLiteral("Saved")));
        QVERIFY(form->Edited());
        QCOMPARE(form->windowTitle(), caption);
        QCOMPARE(form->SaveName(), m_picture);
        QVERIFY(INI().ReadString(kConfig, QStringLiteral("FinalName"), QString()).isEmpty());
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("Pics"))).rmdir(QStringLiteral("Final.PNG")));
        // So leaving still asks; Yes saves where Save would.
        Korvex::AutoReply = true;
        form->ExitItemClick();
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("Pics/Final.PNG"))).isFile());
    }

    // A picture that cannot be read is told with its name and reason; the previous picture,
    // band, result and save name stay, and the next save still writes the previous result.
    void unreadablePictureIsToldAndKeepsTheWork_data()
    {
        QTest::addColumn<bool>("secondStart");
        QTest::addColumn<bool>("justWritten");
        QTest::newRow("open") << false << false;
        QTest::newRow("second start") << true << false;
        // Read again and again as a file still being written: the progress shows, and has gone
        // by the time the error is told.
        QTest::newRow("open, just written") << false << true;
    }
    void unreadablePictureIsToldAndKeepsTheWork()
    {
        QFETCH(bool, secondStart);
        QFETCH(bool, justWritten);
        const QString broken = m_dir.filePath(QStringLiteral("Broken.png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n this is not a picture");
        file.close();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(justWritten ? 0 : -3600),
            QFileDevice::FileModificationTime));
        file.close();
        FormPtr form = createForm(m_picture);
        edit(*form);
        const QImage result = form->Final->IEBitmap().Image();
        const QString caption = form->windowTitle();
        QStringList told;
        bool chosen = false;
        bool progressBesideBox = false;
        QTimer answers;
        answers.setInterval(20);
        connect(&answers, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told << box->text();
                if (const auto* progress = form->findChild<QProgressDialog*>(QStringLiteral("JobProgress")))
                    progressBesideBox = progressBesideBox || progress->isVisible();
                // The question is answered No; the error is acknowledged.
                for (QAbstractButton* button : box->buttons())
                    if (button->text().remove(QLatin1Char('&')) == QLatin1String("No")
                        || button->text().remove(QLatin1Char('&')) == QLatin1String("OK"))
                        button->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                       dialog && !chosen) {
                chosen = true;
                // Typed as a user would: the whole path in the name box.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(broken);
                // Queued: a box the dialog might show must not stop this timer.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        answers.start();
        if (secondStart)
            form->LoadFile(broken);
        else
            form->OpenFileItem->trigger();
        QTRY_COMPARE(told.size(), 2);
        QVERIFY2(told.size() == 2, qPrintable(told.join(QLatin1Char('|'))));
        answers.stop();
        QCOMPARE(told.first(), QStringLiteral("Save your edits?"));
        QVERIFY2(told.last().contains(broken), qPrintable(told.last()));
        QVERIFY(!progressBesideBox);
        QCOMPARE(form->Master->IEBitmap().Image().size(), QSize(64, 48));
        QCOMPARE(form->Final->IEBitmap().Image(), result);
        QCOMPARE(form->SaveName(), m_picture);
        QCOMPARE(form->windowTitle(), caption);
        QVERIFY(form->Edited());
        QVERIFY(INI().ReadString(kConfig, QStringLiteral("MasterFile"), QString()).isEmpty());
    }

    // Save without a dialog replaces no file that this picture's work did not write: a's
    // result written as Final.PNG is not overwritten by b's without the question. Yes replaces
    // it, No shows Save as, Cancel and Escape go back; Exit's "Save your edits?" saves alike.
    void saveAsksBeforeReplacingAnotherFile_data()
    {
        QTest::addColumn<bool>("exit");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        for (const bool exit : { false, true }) {
            const char* how = exit ? "exit" : "ctrl+s";
            QTest::addRow("%s, yes", how) << exit << "Yes" << true;
            QTest::addRow("%s, no", how) << exit << "No" << false;
            QTest::addRow("%s, cancel", how) << exit << "Cancel" << false;
            QTest::addRow("%s, escape", how) << exit << "Escape" << false;
        }
    }
    void saveAsksBeforeReplacingAnotherFile()
    {
        QFETCH(bool, exit);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        const QString other = m_dir.filePath(QStringLiteral("Pics/Other.png"));
        QVERIFY(rowPicture(64, 48, 7).save(other));
        const QString finalPng = m_dir.filePath(QStringLiteral("Pics/Final.PNG"));
        FormPtr form = createForm(m_picture);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QStringList told;
        QString dialogName;
        QTimer answers;
        answers.setInterval(20);
        connect(&answers, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                told << box->text();
                if (box->text() == QLatin1String("Save your edits?") || answer != QLatin1String("Escape")) {
                    const QString button = box->text() == QLatin1String("Save your edits?") ? QStringLiteral("Yes") : answer;
                    for (QAbstractButton* candidate : box->buttons())
                        if (candidate->text().remove(QLatin1Char('&')) == button)
                            candidate->click();
                } else {
                    QTest::keyClick(box, Qt::Key_Escape);
                }
            } else if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialogName = dialog->selectedFiles().value(0);
                dialog->reject();
            }
        });
        answers.start();
        // This picture's own result, written twice: the second save replaces its own file.
        edit(*form);
        QCOMPARE(form->SaveItemClick().kind, TOutcome::Done);
        form->Scale->setValue(60);
        QCOMPARE(form->SaveItemClick().kind, TOutcome::Done);
        QCOMPARE(told, QStringList());
        const QImage firstResult = QImage(finalPng).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(firstResult, form->Final->IEBitmap().Image());

        form->LoadFile(other);
        QCOMPARE(form->SaveName(), other);
        edit(*form);
        const QImage otherResult = form->Final->IEBitmap().Image();
        if (exit)
            form->ExitItem->trigger();
        else
            form->SaveItem->trigger();
        answers.stop();
        QStringList asked { QStringLiteral("Replace Final.PNG?") };
        if (exit)
            asked.prepend(QStringLiteral("Save your edits?"));
        QCOMPARE(told, asked);
        QCOMPARE(QImage(finalPng).convertToFormat(QImage::Format_RGB888), replaced ? otherResult : firstResult);
        // No shows Save as with the proposal; the dialog was cancelled here.
        QCOMPARE(dialogName.endsWith(QLatin1String("/Final.PNG")), answer == QLatin1String("No"));
        QCOMPARE(form->Edited(), !replaced);
        QCOMPARE(form->isVisible(), !(exit && replaced));
        QCOMPARE(QImage(other).convertToFormat(QImage::Format_RGB888), rowPicture(64, 48, 7));
    }

    // The band a start-up restores over the stored picture is the last session's work: leaving
    // asks nothing, nor does a second start's picture, until the band or scale changes.
    void restoredBandIsNoNewWork_data()
    {
        QTest::addColumn<bool>("touched");
        QTest::newRow("untouched") << false;
        QTest::newRow("scale changed") << true;
    }
    void restoredBandIsNoNewWork()
    {
        QFETCH(bool, touched);
        const QString other = m_dir.filePath(QStringLiteral("Other.png"));
        QVERIFY(rowPicture(20, 10).save(other));
        FormPtr form = createForm(QString(),
            { { QStringLiteral("MasterFile"), m_picture },
                { QStringLiteral("Selection"), Korvex::TRectHelper::ToString(TRect { 0, 10, 64, 30 }) } });
        form->show();
        QTRY_VERIFY(form->Document->hasResult());
        QCOMPARE(form->Document->band(), (TRect { 0, 10, 64, 30 }));
        QVERIFY(!form->Edited());
        QVERIFY(!form->SaveItem->isEnabled());
        QVERIFY(form->SaveAsItem->isEnabled());
        if (touched) {
            form->Scale->setValue(40);
            QVERIFY(form->Edited());
        }
        QStringList told;
        answerDialog<QMessageBox>(
            [&](QMessageBox* box) {
                told << box->text();
                for (QAbstractButton* button : box->buttons())
                    if (button->text().remove(QLatin1Char('&')) == QLatin1String("No"))
                        button->click();
            },
            [&] { form->LoadFile(other); });
        QCOMPARE(told, touched ? QStringList { QStringLiteral("Save your edits?") } : QStringList());
        QCOMPARE(form->SaveName(), other);
    }

    // A name on the command line that exists but is no picture file is told once the window
    // is up, in the words a second start gets; only a name that does not exist gives way to
    // the stored picture. A FIFO is never waited on.
    void startUpTellsWhyTheNamedFileIsNoPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // empty: the stored picture opens, nothing is told
        QTest::newRow("FIFO") << "pipe.png" << "It is a named pipe (FIFO), not a picture file";
        QTest::newRow("folder") << "Folder" << "It is a folder, not a picture file";
        QTest::newRow("link to a folder") << "to-folder.png" << "It is a folder, not a picture file";
        QTest::newRow("link to a device") << "null.png" << "It is a device, not a picture file";
        QTest::newRow("link loop") << "loop.png" << "Too many levels of symbolic links";
        QTest::newRow("missing") << "missing.png" << "";
        QTest::newRow("dangling link") << "gone.png" << "";
    }
    void startUpTellsWhyTheNamedFileIsNoPicture()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString named = m_dir.filePath(QStringLiteral("Named/") + name);
        QDir().mkpath(m_dir.filePath(QStringLiteral("Named/Folder")));
        if (name == QLatin1String("pipe.png"))
            QCOMPARE(::mkfifo(QFile::encodeName(named).constData(), 0600), 0);
        else if (name == QLatin1String("to-folder.png"))
            QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("Named/Folder")), named));
        else if (name == QLatin1String("null.png"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), named));
        else if (name == QLatin1String("loop.png"))
            QVERIFY(QFile::link(named, named));
        else if (name == QLatin1String("gone.png"))
            QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("Named/nothing.png")), named));
        QStringList told;
        FormPtr form = startForm(named, { { QStringLiteral("MasterFile"), m_picture } });
        form->show();
        answerDialog<QMessageBox>(
            [&](QMessageBox* box) {
                told << box->text();
                box->accept();
            },
            [&] { QTRY_VERIFY(!form->Document->isBusy() && (reason.isEmpty() || !told.isEmpty())); });
        if (reason.isEmpty()) {
            QCOMPARE(told, QStringList());
            QCOMPARE(form->SaveName(), m_picture);
            QCOMPARE(form->Master->IEBitmap().Image().size(), QSize(64, 48));
        } else {
            QCOMPARE(told, QStringList { QStringLiteral("Cannot open \"%1\":\n%2").arg(named, reason) });
            QVERIFY(form->Master->IEBitmap().IsEmpty());
        }
    }

    // The start-up picture shows its progress with Cancel, and Cancel or closing the window
    // ends the wait at once, however long the reader still takes.
    void startUpLoadCanBeCancelled_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("cancel") << false;
        QTest::newRow("close the window") << true;
    }
    void startUpLoadCanBeCancelled()
    {
        QFETCH(bool, close);
        // A broken picture that looks as if still being written is read again and again.
        const QString slow = m_dir.filePath(QStringLiteral("Pics/Slow.png"));
        QVERIFY(TestFiles::writeBytes(slow, "\x89PNG\r\n\x1a\n not yet a picture"));
        QFile stamp(slow);
        QVERIFY(stamp.open(QIODevice::ReadWrite));
        QVERIFY(stamp.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
        stamp.close();
        FormPtr form = startForm(slow);
        form->show();
        QVERIFY(form->Document->isBusy());
        QProgressDialog* progress = nullptr;
        if (!close) {
            QTRY_VERIFY((progress = form->findChild<QProgressDialog*>(QStringLiteral("JobProgress")))
                && progress->isVisible());
            QVERIFY(progress->labelText().contains(QLatin1String("Slow.png")));
            auto* cancel = progress->findChild<QPushButton*>();
            QVERIFY(cancel);
            cancel->click();
        } else {
            form->close();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form->Document->isBusy(), 500);
        QCOMPARE(form->isVisible(), !close);
        QVERIFY(form->Master->IEBitmap().IsEmpty());
        // Nothing is told about a load the user stopped.
        QVERIFY(!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        QTRY_VERIFY(!form->findChild<QProgressDialog*>(QStringLiteral("JobProgress")));
    }

    void copyPutsThePictureOnTheClipboard()
    {
        FormPtr form = createForm(m_picture);
        edit(*form);
        Platform::SetPopupComponent(form->FinalPopupMenu, form->Final);
        form->MenuItem1->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB888),
            form->Final->IEBitmap().Image());
        const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
        QCOMPARE(png.dotsPerMeterX(), 11811);
        QCOMPARE(png.dotsPerMeterY(), 11811);
    }

    void copyKeepsTheColourProfile()
    {
        QImage wide(32, 24, QImage::Format_RGB888);
        wide.fill(QColor(200, 40, 30));
        wide.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
        const QString file = m_dir.filePath(QStringLiteral("Wide.jpg"));
        QVERIFY(wide.save(file, "JPEG"));
        FormPtr form = createForm(file);
        QTRY_VERIFY(!form->Document->isBusy());
        Platform::SetPopupComponent(form->MasterPopupMenu, form->Master);
        form->CopyMasterToClipboardItem->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
        QVERIFY(png.colorSpace().isValid());
        QCOMPARE(png.colorSpace().primaries(), QColorSpace::Primaries::DciP3D65);
    }

    void secondStartOpensOnlyPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opened");
        QTest::newRow("picture") << "Other.png" << true;
        QTest::newRow("text file") << "notes.txt" << false;
    }
    void secondStartOpensOnlyPictures()
    {
        QFETCH(QString, name);
        QFETCH(bool, opened);
        const QString other = m_dir.filePath(name);
        QVERIFY(rowPicture(20, 10).save(other, "PNG"));
        FormPtr form = createForm(m_picture);
        SetSel(*form->Master, TRect { 0, 10, 64, 30 });
        form->MasterSelectionChange();
        // The work is saved first (the question's default answer).
        Korvex::AutoReply = true;
        form->LoadFile(other);
        QCOMPARE(form->Master->IEBitmap().Image().size(), opened ? QSize(20, 10) : QSize(64, 48));
        QCOMPARE(form->SaveName(), opened ? other : m_picture);
        if (opened) {
            QVERIFY(Korvex::TImageEnViewHelper::GetSel(*form->Master).IsEmpty());
            QCOMPARE(form->Final->IEBitmap().Image().size(), QSize(10, 10));
            QCOMPARE(form->Selection->IEBitmap().Image().size(), QSize(10, 10));
        }
        QVERIFY(INI().ReadString(kConfig, QStringLiteral("MasterFile"), QString()).isEmpty());
    }
};

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
