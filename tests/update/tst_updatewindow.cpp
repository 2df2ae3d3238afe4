// SPDX-License-Identifier: MIT
// The window's part of the update: unsaved work is asked about before the installer starts
// (Cancel ends the update, Yes saves, No goes on without saving), and "Check for Update"
// tells the user when no download address is set.
#include "Common.h"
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
