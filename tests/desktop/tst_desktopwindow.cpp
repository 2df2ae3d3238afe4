// SPDX-License-Identifier: MIT
// The window as a desktop program: undo and redo of commits, Open Recent, pictures dropped on
// it (with the question about unsaved work answered every way), the result dragged out as a
// PNG, the hints in the empty views, and the word on the files of a start that named several.
#include "Common.h"
#include "Korvex.CommandLine.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.Prompts.h"
#include "Main.h"
#include "MainDesktop.h"
#include "System.h"
#include "TestPictures.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using Korvex::TImageEnViewHelper::GetSel;
using Korvex::TImageEnViewHelper::SetSel;
using Platform::TRect;
using Quorrel::DesktopIntegration;
using TestPictures::rowPicture;

namespace {

using FormPtr = std::unique_ptr<TMainForm, Platform::TForm::Deleter>;

// Answers the next message box with `button` (or closes it when it is mbClose: the close box),
// keeping its text.
void answerNextBox(Korvex::TMsgDlgBtn button, QString* text = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text] {
        auto* box = qobject_cast<Korvex::TMessageForm*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (text)
            *text = box->text();
        if (button == Korvex::mbClose)
            box->close();
        else if (button == Korvex::mbAbort)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->ButtonOf(button)->click();
    });
    timer->start();
}

void drop(QWidget* target, const QStringList& files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

class TestDesktopWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString file(const QString& name) const { return m_dir.filePath(name); }

    FormPtr createForm(const QStringList& files)
    {
        QSettings(INI().FileName(), QSettings::NativeFormat).clear();
        std::vector<QByteArray> names { QByteArray("quorrel") };
        for (const QString& f : files)
            names.push_back(f.toUtf8());
        std::vector<const char*> argv;
        for (const QByteArray& name : names)
            argv.push_back(name.constData());
        Platform::SetProcessArguments(int(argv.size()), argv.data());
        Korvex::InitCommandLine();
        FormPtr form = Platform::MakeForm<TMainForm>();
        // The start-up picture is read on the worker: the tests begin once it is in.
        if (!QTest::qWaitFor([&] { return !form->Document->isBusy(); }))
            QTest::qFail("the start-up picture was still loading", __FILE__, __LINE__);
        return form;
    }

    static DesktopIntegration& desktop(TMainForm& form) { return *DesktopIntegration::Of(form); }

    // A band made, the scale changed and committed.
    static void commit(TMainForm& form, TRect band, int scale)
    {
        SetSel(*form.Master, band);
        form.MasterSelectionChange();
        form.Scale->setValue(scale);
        form.CommitItemClick();
    }

private Q_SLOTS:
    void init()
    {
        Korvex::AutoReply = false;
        QVERIFY(rowPicture(64, 48).save(file(QStringLiteral("a.png"))));
        QVERIFY(rowPicture(40, 30, 50).save(file(QStringLiteral("b.png"))));
    }

    void undoBringsBackThePictureBandAndScale()
    {
        FormPtr form = createForm({ file(QStringLiteral("a.png")) });
        QAction* undo = desktop(*form).undoAction();
        QAction* redo = desktop(*form).redoAction();
        QVERIFY(!undo->isEnabled());
        const QImage original = form->Master->IEBitmap().Image();
        commit(*form, TRect { 0, 10, 64, 20 }, 200);
        const QImage once = form->Master->IEBitmap().Image();
        QCOMPARE(once.height(), 58);
        commit(*form, TRect { 0, 0, 64, 10 }, 50);
        QCOMPARE(form->Master->IEBitmap().Image().height(), 53);
        QVERIFY(undo->isEnabled());

        undo->trigger();
        QCOMPARE(form->Master->IEBitmap().Image(), once);
        QCOMPARE(GetSel(*form->Master), (TRect { 0, 0, 64, 10 }));
        QCOMPARE(form->Scale->value(), 50);
        QCOMPARE(form->Final->IEBitmap().Image().height(), 53); // the preview of that band
        undo->trigger();
        QCOMPARE(form->Master->IEBitmap().Image(), original);
        QCOMPARE(GetSel(*form->Master), (TRect { 0, 10, 64, 20 }));
        QCOMPARE(form->Scale->value(), 200);
        QVERIFY(form->Edited());
        QVERIFY(!undo->isEnabled());

        redo->trigger();
        QCOMPARE(form->Master->IEBitmap().Image(), once);
        redo->trigger();
        QCOMPARE(form->Master->IEBitmap().Image().height(), 53);
        QVERIFY(!redo->isEnabled());
    }

    void theKeysReachUndoAlsoFromTheScaleBox()
    {
        FormPtr form = createForm({ file(QStringLiteral("a.png")) });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QImage original = form->Master->IEBitmap().Image();
        commit(*form, TRect { 0, 10, 64, 20 }, 150);
        QLineEdit* text = form->Scale->findChild<QLineEdit*>();
        text->setFocus();
        QTRY_VERIFY(text->hasFocus());
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->Master->IEBitmap().Image(), original);
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form->Master->IEBitmap().Image().height(), 53);
    }

    void openingAnotherPictureForgetsTheSteps()
    {
        FormPtr form = createForm({ file(QStringLiteral("a.png")) });
        commit(*form, TRect { 0, 10, 64, 20 }, 150);
        QVERIFY(desktop(*form).undoAction()->isEnabled());
        answerNextBox(Korvex::mbNo); // the committed result is not wanted
        form->LoadFile(file(QStringLiteral("b.png")));
        QTRY_COMPARE(form->SaveName(), file(QStringLiteral("b.png")));
        QVERIFY(!desktop(*form).undoAction()->isEnabled());
    }

    void openedAndSavedPicturesAreRecent()
    {
        FormPtr form = createForm({ file(QStringLiteral("a.png")) });
        form->LoadFile(file(QStringLiteral("b.png")));
        QCOMPARE(desktop(*form).recent().files(),
            (QStringList { file(QStringLiteral("b.png")), file(QStringLiteral("a.png")) }));
        // The menu lists them, newest first, and opens one.
        QMenu* menu = desktop(*form).recentMenu();
        Q_EMIT menu->aboutToShow();
        QList<QAction*> items = menu->actions();
        QVERIFY(items.size() >= 2);
        QVERIFY(items[0]->text().contains(QStringLiteral("b.png")));
        QVERIFY(items[1]->text().contains(QStringLiteral("a.png")));
        items[1]->trigger();
        QCOMPARE(form->SaveName(), file(QStringLiteral("a.png")));
        QCOMPARE(form->Master->IEBitmap().Width(), 64);
        // The desktop's recently-used list has them too.
        QFile list(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/recently-used.xbel"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QVERIFY(list.readAll().contains(QUrl::fromLocalFile(file(QStringLiteral("b.png"))).toEncoded()));
    }

    void aGoneRecentPictureIsGreyed()
    {
        FormPtr form = createForm({ file(QStringLiteral("a.png")) });
        desktop(*form).recent().add(file(QStringLiteral("gone.png")));
        QMenu* menu = desktop(*form).recentMenu();
        Q_EMIT menu->aboutToShow();
        QVERIFY(menu->actions()[0]->text().contains(QStringLiteral("gone.png")));
        QVERIFY(!menu->actions()[0]->isEnabled());
        QVERIFY(menu->actions()[1]->isEnabled());
    }

    void dropAsksAboutUnsavedWork_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Yes") << int(Korvex::mbYes) << true << true;
        QTest::newRow("No") << int(Korvex::mbNo) << true << false;
        QTest::newRow("Cancel") << int(Korvex::mbCancel) << false << false;
        QTest::newRow("Escape") << int(Korvex::mbAbort) << false << false;
        QTest::newRow("close box") << int(Korvex::mbClose) << false << false;
    }

    void dropAsksAboutUnsavedWork()
    {
        QFETCH(int, answer);
        QFETCH(bool, opened);
        QFETCH(bool, saved);
        QFile::remove(file(QStringLiteral("Final.PNG")));
        FormPtr form = createForm({ file(QStringLiteral("a.png")) });
        SetSel(*form->Master, TRect { 0, 10, 64, 20 });
        form->MasterSelectionChange();
        form->Scale->setValue(120);
        QVERIFY(form->Edited());
        QString question;
        answerNextBox(Korvex::TMsgDlgBtn(answer), &question);
        drop(form.get(), { file(QStringLiteral("b.png")) });
        QTRY_VERIFY(!question.isEmpty());
        QCOMPARE(question, QStringLiteral("Save your edits?"));
        QTRY_COMPARE(form->SaveName() == file(QStringLiteral("b.png")), opened);
        QCOMPARE(form->Master->IEBitmap().Width(), opened ? 40 : 64);
        QCOMPARE(QFile::exists(file(QStringLiteral("Final.PNG"))), saved);
        // The dropped picture's own file is never written.
        QCOMPARE(QImage(file(QStringLiteral("b.png"))).convertToFormat(QImage::Format_RGB888),
            rowPicture(40, 30, 50));
    }

    void dropOfSeveralOpensTheFirstPictureAndSaysSo()
    {
        FormPtr form = createForm({});
        QFile notes(file(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QString said;
        answerNextBox(Korvex::mbOK, &said);
        drop(form.get(),
            { file(QStringLiteral("notes.txt")), file(QStringLiteral("b.png")),
                file(QStringLiteral("a.png")) });
        QTRY_COMPARE(form->SaveName(), file(QStringLiteral("b.png")));
        QTRY_VERIFY(!said.isEmpty());
        QVERIFY2(said.contains(QStringLiteral("takes \"b.png\"")), qPrintable(said));
        QVERIFY(said.contains(QStringLiteral("notes.txt")));
        QVERIFY(said.contains(QStringLiteral("a.png")));
    }

    void aStartWithSeveralFilesSaysWhatItDid()
    {
        FormPtr form = createForm({ file(QStringLiteral("a.png")), file(QStringLiteral("b.png")) });
        QCOMPARE(form->SaveName(), file(QStringLiteral("a.png")));
        QString said;
        answerNextBox(Korvex::mbOK, &said);
        Korvex::TCommandLineParser own(Platform::ProcessCommandLineText().section(QLatin1Char(' '), 1));
        form->ProcessCommandLine(own, true);
        QTRY_VERIFY(!said.isEmpty());
        QVERIFY2(said.contains(QStringLiteral("takes \"a.png\"")) && said.contains(QStringLiteral("b.png")),
            qPrintable(said));
        // One file alone needs no word.
        Korvex::AutoReply = true;
        Korvex::TCommandLineParser single(QStringLiteral("\"%1\"").arg(file(QStringLiteral("b.png"))));
        form->ProcessCommandLine(single, false);
        QTRY_COMPARE(form->SaveName(), file(QStringLiteral("b.png")));
    }

    void hintsShowInEmptyViewsOnly()
    {
        FormPtr form = createForm({});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QLabel* open = Quorrel::EmptyViewHint(form->Master);
        QLabel* band = Quorrel::EmptyViewHint(form->Final);
        QVERIFY(open && band);
        QTRY_VERIFY(open->isVisible() && band->isVisible());
        QCOMPARE(open->text(), QStringLiteral("Open a picture with Ctrl+O or drop it here"));
        QCOMPARE(band->text(), QStringLiteral("Drag across the picture on the left to choose a band"));
        QVERIFY(form->Master->rect().contains(open->geometry()));
        form->LoadFile(file(QStringLiteral("a.png")));
        QTRY_VERIFY(!open->isVisible());
        QVERIFY(band->isVisible());
        SetSel(*form->Master, TRect { 0, 10, 64, 20 });
        form->MasterSelectionChange();
        QTRY_VERIFY(!band->isVisible());
    }

    void theResultDraggedOutIsAPngFile()
    {
        FormPtr form = createForm({ file(QStringLiteral("a.png")) });
        SetSel(*form->Master, TRect { 0, 10, 64, 20 });
        form->MasterSelectionChange();
        const std::unique_ptr<QMimeData> data = desktop(*form).resultMimeData();
        QCOMPARE(data->urls().size(), 1);
        const QString png = data->urls().first().toLocalFile();
        QCOMPARE(QFileInfo(png).fileName(), QStringLiteral("a-stretched.png"));
        QVERIFY(!png.startsWith(m_dir.path())); // not beside the picture: a private folder
        QImage written;
        QVERIFY(written.load(png, "PNG"));
        QCOMPARE(written.convertToFormat(QImage::Format_RGB888), form->Final->IEBitmap().Image());
        QCOMPARE(
            QImage::fromData(data->data(QStringLiteral("image/png"))).convertToFormat(QImage::Format_RGB888),
            form->Final->IEBitmap().Image());
        QVERIFY(data->hasImage());
        // The file lives as long as the window.
        form.reset();
        QVERIFY(!QFile::exists(png));
    }
};

QTEST_MAIN(TestDesktopWindow)
#include "tst_desktopwindow.moc"
