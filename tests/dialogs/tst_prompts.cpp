// SPDX-License-Identifier: MIT
// The button dialog and the message boxes, shown for real and answered by keys and clicks.
#include "DialogDriver.h"
#include "Korvex.Keyboard.h"
#include "Korvex.Prompts.h"
#include "Korvex.Types.h"
#include "Korvex.VCL.Funcs.h"
#include "Korvex.VCL.Helpers.h"
#include "Exceptions.h"
#include "Application.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace Korvex;

namespace {

QPushButton* buttonNamed(QWidget* window, const QString& text)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Records the keys that reach it.
class TKeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys << e->key(); }
};

QPoint centreOf(const QWidget* w)
{
    return w->mapToGlobal(QPoint(w->width() / 2, w->height() / 2));
}

} // namespace

Q_DECLARE_METATYPE(Korvex::TMsgDlgButtons)

class TestPrompts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ApplicationMainForm());
        ApplicationMainForm()->setGeometry(100, 80, 500, 400);
        ApplicationMainForm()->show();
        ApplicationMainForm()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ApplicationMainForm()));
    }

    void init()
    {
        AutoReply = false;
        MouseSnap = false;
    }

    void promptAnswers_data()
    {
        QTest::addColumn<int>("defBtn");
        QTest::addColumn<QString>("action");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("Enter presses the default") << 2 << "Enter" << 2u;
        QTest::newRow("keypad Enter presses the default") << 2 << "KeypadEnter" << 2u;
        QTest::newRow("a click on Yes") << 2 << "clickYes" << 1u;
        QTest::newRow("the close box") << 2 << "close" << 0u;
        QTest::newRow("Escape then the close box") << 1 << "Escape" << 0u;
        QTest::newRow("no default: Enter does nothing") << 0 << "Enter" << 0u;
        QTest::newRow("out of range: Enter does nothing") << 3 << "Enter" << 0u;
    }
    void promptAnswers()
    {
        QFETCH(int, defBtn);
        QFETCH(QString, action);
        QFETCH(quint32, expected);
        bool sawCounter = false;
        whenModalShows<TPromptForm>([&](TPromptForm* form) {
            sawCounter = RemapEnterKey == 1;
            QCOMPARE(form->windowTitle(), QStringLiteral("Title"));
            QCOMPARE(form->BTNs.size(), std::size_t(2));
            QCOMPARE(form->DefBtn, defBtn == 1 || defBtn == 2 ? form->BTNs[defBtn - 1] : nullptr);
            if (action == QLatin1String("Enter"))
                QTest::keyClick(form, Qt::Key_Return);
            else if (action == QLatin1String("KeypadEnter"))
                QTest::keyClick(form, Qt::Key_Enter, Qt::KeypadModifier);
            else if (action == QLatin1String("clickYes"))
                QTest::mouseClick(buttonNamed(form, QStringLiteral("Yes")), Qt::LeftButton);
            else if (action == QLatin1String("Escape"))
                QTest::keyClick(form, Qt::Key_Escape);
            // Whatever the keys did not close ends through the close box.
            QTimer::singleShot(50, form, [form] { form->close(); });
        });
        QCOMPARE(Prompt(QStringLiteral("Title"), QStringLiteral("Text"), { "Yes", "No" }, defBtn), expected);
        QVERIFY(sawCounter);
        QCOMPARE(RemapEnterKey, 0);
    }

    void promptLaysOutItsButtonsRightAligned()
    {
        whenModalShows<TPromptForm>([](TPromptForm* form) {
            const QList<QPushButton*> buttons = { form->BTNs[0], form->BTNs[1], form->BTNs[2] };
            const int clientWidth = form->width();
            QCOMPARE(buttons[2]->x() + buttons[2]->width() + 8, clientWidth);
            QCOMPARE(buttons[1]->x() + buttons[1]->width() + 8, buttons[2]->x());
            QCOMPARE(buttons[0]->x() + buttons[0]->width() + 8, buttons[1]->x());
            for (QPushButton* b : buttons) {
                QCOMPARE(b->height(), 25);
                QCOMPARE(b->y() + 25 + 8, form->height());
                QCOMPARE(b->width(), b->fontMetrics().horizontalAdvance(b->text() + QStringLiteral("WWWW")));
            }
            // The message keeps its ampersand; the button's marks an accelerator.
            QCOMPARE(form->Label->text(), QStringLiteral("Salt & pepper"));
            QCOMPARE(form->Label->geometry().topLeft(), QPoint(8, 8));
            QCOMPARE(form->Label->textFormat(), Qt::PlainText);
            form->BTNs[0]->click();
        });
        QCOMPARE(
            Prompt(QStringLiteral("Menu"), QStringLiteral("Salt & pepper"), { "&Salt", "Pepper", "Both" }, 0),
            1u);
    }

    void promptIsCentredOnTheActiveForm()
    {
        QWidget* main = ApplicationMainForm();
        whenModalShows<TPromptForm>([main](TPromptForm* form) {
            const QRect bounds = main->frameGeometry();
            const QPoint expected = TFormHelper::CenterPoint(
                Rect(bounds.left(), bounds.top(), bounds.size()), form->frameGeometry().size());
            QCOMPARE(form->frameGeometry().topLeft(), expected);
            form->close();
        });
        Prompt(QStringLiteral("Where"), QStringLiteral("Here"), { "OK" }, 1);
    }

    void longMessagesWrapWithinTheWidthLimit()
    {
        const QString text = QStringLiteral("A long message that goes on. ").repeated(60);
        const int area = ApplicationMainForm()->screen()->availableGeometry().width();
        int oneLine = 0;
        whenModalShows<TPromptForm>([&](TPromptForm* form) {
            oneLine = form->Label->fontMetrics().height();
            QVERIFY(form->width() <= area * 40 / 100 + 16 + 1);
            QVERIFY(form->Label->height() > 5 * oneLine);
            QVERIFY(form->height() > form->Label->height());
            form->close();
        });
        Prompt(QStringLiteral("Long"), text, { "OK" }, 1);
        QVERIFY(oneLine > 0);
    }

    void promptSnapsThePointerToTheDefaultButton()
    {
        MouseSnap = true;
        whenModalShows<TPromptForm>([](TPromptForm* form) {
            QCOMPARE(QCursor::pos(), centreOf(form->DefBtn));
            form->DefBtn->click();
        });
        QCOMPARE(Prompt(QStringLiteral("Snap"), QStringLiteral("Text"), { "One", "Two" }, 2), 2u);
    }

    void promptWithoutButtonsIsARangeError()
    {
        QVERIFY_THROWS_EXCEPTION(Platform::ERangeError, Prompt("T", "P", {}, 1));
        QCOMPARE(RemapEnterKey, 0);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void layoutScalesWithThePixelDensity_data()
    {
        QTest::addColumn<int>("ppi");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("label");
        QTest::addColumn<QRect>("second");
        QTest::addColumn<QRect>("first");
        // Buttons 60 and 70 wide, text 200 x 30: W = max(8 + 68 + 78, 216) = 216, H = 30 + 25 + 24 = 79.
        QTest::newRow("96") << 96 << QSize(216, 79) << QRect(8, 8, 200, 38) << QRect(138, 46, 70, 25)
                            << QRect(70, 46, 60, 25);
        QTest::newRow("144") << 144 << QSize(324, 119) << QRect(12, 12, 300, 57) << QRect(211, 73, 105, 38)
                             << QRect(113, 73, 90, 38);
    }
    void layoutScalesWithThePixelDensity()
    {
        QFETCH(int, ppi);
        const TPromptLayout layout = PromptLayout({ 60, 70 }, 25, QSize(200, 30), ppi);
        QTEST(layout.Client, "client");
        QTEST(layout.Label, "label");
        QTEST(layout.Buttons[1], "second");
        QTEST(layout.Buttons[0], "first");
    }

    void maxWidthIsFortyPercentOfTheWorkArea_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("ppi");
        QTest::addColumn<int>("expected");
        QTest::newRow("1920 at 96") << 1920 << 96 << 768;
        QTest::newRow("2880 at 144") << 2880 << 144 << 768;
        QTest::newRow("buttons need more") << 300 << 96 << 8 + 4 * 108;
    }
    void maxWidthIsFortyPercentOfTheWorkArea()
    {
        QFETCH(int, area);
        QFETCH(int, ppi);
        QTEST(PromptMaxWidth(area, ppi, { 100, 100, 100, 100 }), "expected");
    }

    void defaultReplies_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        const QList<QPair<int, int>> table = { { mbYes, 6 }, { mbNo, 7 }, { mbOK, 1 }, { mbCancel, 2 },
            { mbAbort, 3 }, { mbRetry, 4 }, { mbIgnore, 5 }, { mbAll, 12 }, { mbNoToAll, 13 },
            { mbYesToAll, 14 }, { mbHelp, 9 }, { mbClose, 8 }, { 12, 0 }, { -1, 0 } };
        for (const auto& [button, result] : table)
            QTest::addRow("%d", button) << button << result;
    }
    void defaultReplies()
    {
        QFETCH(int, button);
        QTEST(DefaultReply(button), "result");
    }

    void messageBoxAnswers_data()
    {
        QTest::addColumn<TMsgDlgButtons>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        const TMsgDlgButtons yesNoCancel { mbYes, mbNo, mbCancel };
        QTest::newRow("Enter takes the default No") << yesNoCancel << int(mbNo) << "Enter" << mrNo;
        QTest::newRow("keypad Enter takes the default")
            << yesNoCancel << int(mbYes) << "KeypadEnter" << mrYes;
        QTest::newRow("Escape is Cancel") << yesNoCancel << int(mbYes) << "Escape" << mrCancel;
        QTest::newRow("close box is Cancel") << yesNoCancel << int(mbYes) << "close" << mrCancel;
        QTest::newRow("a click on Yes to All")
            << TMsgDlgButtons { mbYes, mbYesToAll } << int(mbYes) << "click:Yes to &All" << mrYesToAll;
        QTest::newRow("close box of OK alone") << TMsgDlgButtons { mbOK } << int(mbOK) << "close" << mrOk;
        QTest::newRow("close box without escape button")
            << TMsgDlgButtons { mbRetry, mbIgnore } << int(mbRetry) << "close" << mrCancel;
    }
    void messageBoxAnswers()
    {
        QFETCH(TMsgDlgButtons, buttons);
        QFETCH(int, defaultButton);
        QFETCH(QString, action);
        whenModalShows<TMessageForm>([&](TMessageForm* box) {
            QCOMPARE(RemapEnterKey, 1);
            QCOMPARE(box->defaultButton(), box->ButtonOf(TMsgDlgBtn(defaultButton)));
            if (action == QLatin1String("Enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (action == QLatin1String("KeypadEnter"))
                QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
            else if (action == QLatin1String("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (action == QLatin1String("close"))
                box->close();
            else
                QTest::mouseClick(buttonNamed(box, action.mid(6)), Qt::LeftButton);
        });
        QTEST(MsgDlg(QStringLiteral("Question"), mtConfirmation, buttons, 0, TMsgDlgBtn(defaultButton)),
            "expected");
        QCOMPARE(RemapEnterKey, 0);
    }

    void abortCaptionAvoidsTheYesToAllAccelerator()
    {
        QStringList captions;
        const auto record = [&captions](TMessageForm* box) {
            captions << box->ButtonOf(mbAbort)->text();
            box->ButtonOf(mbAbort)->click();
        };
        whenModalShows<TMessageForm>(record);
        QCOMPARE(MsgDlg("Q", mtWarning, { mbAbort, mbYesToAll }, 0, mbAbort), mrAbort);
        whenModalShows<TMessageForm>(record);
        QCOMPARE(MsgDlg("Q", mtWarning, { mbAbort }, 0), mrAbort); // keeps the caption set last
        whenModalShows<TMessageForm>(record);
        QCOMPARE(MsgDlg("Q", mtWarning, { mbAbort }, 0, mbAbort), mrAbort);
        QCOMPARE(captions, QStringList({ "A&bort", "A&bort", "&Abort" }));
    }

    void errorBoxShowsTheArrowAndKeepsKeypadEnterRecoded()
    {
        BeginWait(crHourGlass);
        whenModalShows<TMessageForm>([](TMessageForm* box) {
            QCOMPARE(RemapEnterKey, 0);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
            QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
            QCOMPARE(box->text(), QStringLiteral("Disk & drive"));
            QCOMPARE(box->ButtonOf(mbAbort)->text(), AbortCaption);
            QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier); // re-coded: presses nothing
            QTimer::singleShot(50, box, [box] { box->close(); });
        });
        ErrorMsg(QStringLiteral("Disk & drive"), mbAbort);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QVERIFY(EndWait());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void abortShowsTheMessageThenAbortsSilently()
    {
        whenModalShows<TMessageForm>([](TMessageForm* box) {
            QCOMPARE(box->text(), QStringLiteral("Stop"));
            box->ButtonOf(mbAbort)->click();
        });
        QVERIFY_THROWS_EXCEPTION(Platform::EAbort, Abort(QStringLiteral("Stop")));
    }

    void confirmAutoReply_data()
    {
        QTest::addColumn<int>("defReply");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Yes") << int(mbYes) << true;
        QTest::newRow("No") << int(mbNo) << false;
    }
    void confirmAutoReply()
    {
        QFETCH(int, defReply);
        AutoReply = true;
        MouseSnap = true;
        QTEST(Confirm(QStringLiteral("Sure?"), TMsgDlgBtn(defReply)), "expected");
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(
            DefaultReply(defReply), MsgDlg("Q", mtConfirmation, { mbYes, mbNo }, 0, TMsgDlgBtn(defReply)));
    }

    void confirmAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Enter takes the default Yes") << "Enter" << true;
        QTest::newRow("No") << "&No" << false;
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("close box") << "close" << false;
    }
    void confirmAnswers()
    {
        QFETCH(QString, action);
        whenModalShows<TMessageForm>([&](TMessageForm* box) {
            QCOMPARE(box->text(), QStringLiteral("Save & quit?"));
            QCOMPARE(box->findChildren<QPushButton*>().size(), 2);
            if (action == QLatin1String("Enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (action == QLatin1String("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (action == QLatin1String("close"))
                box->close();
            else
                QTest::mouseClick(buttonNamed(box, action), Qt::LeftButton);
        });
        QTEST(ConfirmDefYes(QStringLiteral("Save & quit?")), "expected");
    }

    void confirmWithAnAbortButtonAbortsSilently_data()
    {
        QTest::addColumn<bool>("viaCloseBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    void confirmWithAnAbortButtonAbortsSilently()
    {
        QFETCH(bool, viaCloseBox);
        whenModalShows<TMessageForm>([viaCloseBox](TMessageForm* box) {
            QCOMPARE(box->findChildren<QPushButton*>().size(), 3);
            if (viaCloseBox)
                box->close();
            else
                QTest::mouseClick(box->ButtonOf(mbCancel), Qt::LeftButton);
        });
        QVERIFY_THROWS_EXCEPTION(Platform::EAbort, Confirm(QStringLiteral("Go on?"), mbYes, true, mbCancel));
    }

    void confirmSnapsThePointerOnceTheBoxShows()
    {
        MouseSnap = true;
        whenModalShows<TMessageForm>([](TMessageForm* box) {
            QTRY_COMPARE(QCursor::pos(), centreOf(box->defaultButton()));
            QCOMPARE(box->defaultButton(), box->ButtonOf(mbNo));
            box->ButtonOf(mbYes)->click();
        });
        QVERIFY(ConfirmDefNo(QStringLiteral("Snap?")));
    }

    void keypadEnterIsRecodedOutsidePrompts()
    {
        TKeyRecorder recorder;
        recorder.show();
        QTest::keyClick(&recorder, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(&recorder, Qt::Key_Return);
        ++RemapEnterKey;
        QTest::keyClick(&recorder, Qt::Key_Enter, Qt::KeypadModifier);
        --RemapEnterKey;
        QCOMPARE(recorder.keys, QList<int>({ RemappedEnterKey, Qt::Key_Return, Qt::Key_Enter }));
    }
};

int main(int argc, char** argv)
{
    return runSuiteWithMainForm<TestPrompts>(argc, argv, InitKeyboard);
}

#include "tst_prompts.moc"
