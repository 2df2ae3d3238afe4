// SPDX-License-Identifier: MIT
// The window's part of the update: unsaved work is asked about before the installer starts
// (Cancel ends the update, Yes saves, No goes on without saving), the first activation after
// an update that installed nothing, and "Check for Update" tells the user when no download
// address is set.
#include "Common.h"
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.AutoUpdate.Notice.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.CommandLine.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.Prompts.h"
#include "Main.h"
#include "System.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

using FormPtr = std::unique_ptr<TMainForm, Platform::TForm::Deleter>;

// Presses a button of the next message box, and records its text.
void answerNextBox(Korvex::TMsgDlgBtn button, QString* text)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, text] {
        auto* box = qobject_cast<Korvex::TMessageForm*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        timer->deleteLater();
        box->ButtonOf(button)->click();
    });
    timer->start(20);
}

} // namespace

class TestUpdateWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    FormPtr createForm()
    {
        // Every form starts from no settings: a scale stored by an earlier run would make the
        // scale change below no change at all.
        QSettings(INI().FileName(), QSettings::NativeFormat).clear();
        QByteArray name("quorrel");
        char* argv[] = { name.data() };
        Platform::SetProcessArguments(1, argv);
        Korvex::InitCommandLine();
        return Platform::MakeForm<TMainForm>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QImage picture(40, 30, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_dir.filePath(QStringLiteral("picture.png"))));
    }

    void unsavedWork_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing edited") << false << int(Korvex::mbCancel) << true << false;
        QTest::newRow("edited, Cancel") << true << int(Korvex::mbCancel) << false << false;
        QTest::newRow("edited, No") << true << int(Korvex::mbNo) << true << false;
        QTest::newRow("edited, Yes") << true << int(Korvex::mbYes) << true << true;
    }
    void unsavedWork()
    {
        QFETCH(bool, edited);
        QFETCH(int, button);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        FormPtr form = createForm();
        form->LoadFile(m_dir.filePath(QStringLiteral("picture.png")));
        QTRY_VERIFY(!form->Document->isBusy());
        QCOMPARE(form->Master->IEBitmap().Image().size(), QSize(40, 30));
        // Yes saves as Ctrl+S does: Final.PNG beside the opened picture.
        const QString saveName = m_dir.filePath(QStringLiteral("Final.PNG"));
        if (edited) {
            Korvex::TImageEnViewHelper::SetSel(*form->Master, Platform::TRect { 0, 2, 40, 12 });
            form->MasterSelectionChange();
            form->Scale->setValue(50);
        }
        QCOMPARE(form->Edited(), edited);
        QString asked;
        if (edited)
            answerNextBox(Korvex::TMsgDlgBtn(button), &asked);
        QCOMPARE(form->UpdateWindow().SaveEdits(), goesOn);
        QCOMPARE(asked, edited ? QStringLiteral("Save your edits?") : QString());
        QCOMPARE(QFileInfo::exists(saveName), saved);
    }

    // After an update that installed nothing, the first activation says so and names the
    // version that still runs; the automatic check does not offer the same update again then.
    void firstActivationAfterAFailedUpdate_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("checked");
        QTest::newRow("no rights")
            << QStringList { "--UPDATEFAILED=rights" }
            << "The new version was not installed: you may not change the folder \"%1\", and "
               "the rights to change it were not given.\r\n\r\nQuorrel 1.03 is still the "
               "installed version."
            << false;
        QTest::newRow("a file not put in place")
            << QStringList { "--UPDATEFAILED=files" }
            << "The new version was not installed: one of its files could not be put in place in \"%1\". "
               "Every "
               "file was put back as it was.\r\n\r\nQuorrel 1.03 is still the installed version."
            << false;
        QTest::newRow("an unknown reason")
            << QStringList { "--UPDATEFAILED=whatever" }
            << "The new version was not installed.\r\n\r\nQuorrel 1.03 is still the "
               "installed version."
            << false;
        QTest::newRow("an ordinary start") << QStringList { "picture.png" } << "" << true;
    }
    void firstActivationAfterAFailedUpdate()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, told);
        QFETCH(bool, checked);
        qputenv("Logging", "TRUE");
        QVERIFY(!Korvex::Updater::UpdateDir().isEmpty());
        QFile::remove(Korvex::LogFile());
        Korvex::Updater::TakeNotInstalledNotice(args);
        FormPtr form = createForm();
        form->AutoUpdateItem->setChecked(true);
        QString shown;
        if (!told.isEmpty())
            answerNextBox(Korvex::mbOK, &shown);
        form->UpdateAtFirstActivation();
        Korvex::Updater::TakeNotInstalledNotice({});
        QCOMPARE(shown,
            told.contains(QStringLiteral("%1")) ? told.arg(QCoreApplication::applicationDirPath()) : told);
        // No check, no log.
        QFile log(Korvex::LogFile());
        QCOMPARE(log.open(QIODevice::ReadOnly) && log.readAll().contains("CheckUpdate("), checked);
    }

    void checkWithoutAddress()
    {
        FormPtr form = createForm();
        QString told;
        answerNextBox(Korvex::mbOK, &told);
        form->UpdateCheckItemClick();
        QCOMPARE(told, QStringLiteral("No update address is set."));
    }
};

QTEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
