// SPDX-License-Identifier: MIT
// Centring, the modal stack and its traces, names and children of forms, the short-cut
// registry, the caption placeholders, menu-item clicks and VERIFY with its dialog.
#include "DialogDriver.h"
#include "Korvex.Funcs.h"
#include "Korvex.Prompts.h"
#include "Korvex.Types.h"
#include "Korvex.VCL.Form.SingleInstance.h"
#include "Korvex.VCL.Helpers.h"
#include "Exceptions.h"
#include "Application.h"

#include <QAction>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

using namespace Korvex;

namespace {

QStringList traces;
void captureTrace(const QString& text)
{
    traces << text;
}

// Answers the VERIFY dialog with the button of the given number, or closes it for 0.
void answerVerify(int reply, QString* shownText = nullptr)
{
    whenModalShows<TPromptForm>([reply, shownText](TPromptForm* form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("VERIFY failed!"));
        QCOMPARE(form->DefBtn, form->BTNs[2]);
        if (shownText)
            *shownText = form->Label->text();
        if (reply == 0)
            form->close();
        else
            form->BTNs[reply - 1]->click();
    });
}

// Runs an event loop that waits for events, so that the application becomes idle.
void waitUntilIdle()
{
    QEventLoop idle;
    QTimer::singleShot(20, &idle, &QEventLoop::quit);
    idle.exec();
}

} // namespace

class TestFormHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Types::OutputDebugString = &captureTrace;
        ApplicationMainForm()->show();
        ApplicationMainForm()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ApplicationMainForm()));
    }
    void init() { traces.clear(); }

    void centring_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("room around") << QRect(0, 0, 1001, 801) << QPoint(350, 300);
        QTest::newRow("half a pixel short truncates") << QRect(0, 0, 299, 199) << QPoint(0, 0);
        QTest::newRow("offset") << QRect(-500, 100, 400, 300) << QPoint(-450, 150);
    }
    void centring()
    {
        QFETCH(QRect, area);
        const Platform::TRect r = Rect(area.left(), area.top(), area.size());
        QTEST(TFormHelper::CenterPoint(r, QSize(300, 200)), "expected");
        QWidget form;
        form.resize(300, 200);
        TFormHelper::Center(&form, r);
        QTEST(form.pos(), "expected");
    }

    void mulDivRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << 8 << 144 << 96 << 12;
        QTest::newRow("half up") << 25 << 144 << 96 << 38;
        QTest::newRow("negative half") << -25 << 144 << 96 << -38;
        QTest::newRow("by zero") << 1 << 1 << 0 << -1;
    }
    void mulDivRoundsHalvesAwayFromZero()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QTEST(MulDiv(a, b, c), "expected");
    }

    void formNames()
    {
        QCOMPARE(FormName(nullptr), QStringLiteral("NIL"));
        QWidget named;
        named.setObjectName(QStringLiteral("AboutForm"));
        QCOMPARE(FormName(&named), QStringLiteral("\"AboutForm\""));
        QWidget nameless;
        QCOMPARE(FormName(&nameless), QLatin1Char('$') + PHEX(&nameless));
        QVERIFY(FormName(&nameless).size() >= 9);
    }

    void modalStackTracesEveryChange()
    {
        QDialog a;
        a.setObjectName(QStringLiteral("A"));
        QDialog b;
        b.setObjectName(QStringLiteral("B"));
        int innerResult = -1;
        whenModalShows<QDialog>([&](QDialog* shown) {
            QCOMPARE(shown, &a);
            QCOMPARE(ModalForm(), &a);
            whenModalShows<QDialog>([&](QDialog* inner) {
                QCOMPARE(inner, &b);
                QCOMPARE(ModalStack->Count(), 2);
                inner->done(mrYes);
            });
            innerResult = TFormHelper::ShowModal(&b);
            a.done(mrClose);
        });
        QCOMPARE(TFormHelper::ShowModal(&a), mrClose);
        QCOMPARE(innerResult, mrYes);
        QVERIFY(!ModalStack);
        QCOMPARE(ModalForm(), ApplicationMainForm());
        QCOMPARE(traces,
            QStringList({ "ModalForm changing from \"MainForm\" to \"A\"",
                "ModalForm changing from \"A\" to \"B\"", "ModalForm now swithcing back to \"A\"",
                "ModalForm now swithcing back to \"MainForm\"" }));
    }

    void declaredFormIsOnTopOnce()
    {
        QDialog a;
        a.setObjectName(QStringLiteral("A"));
        TFormHelper::DeclareModal(&a);
        QCOMPARE(ModalStack->Count(), 1);
        whenModalShows<QDialog>([](QDialog* shown) {
            QCOMPARE(ModalStack->Count(), 1);
            shown->done(mrOk);
        });
        QCOMPARE(TFormHelper::ShowModal(&a), mrOk);
        QVERIFY(ModalStackIsEmpty());
        QCOMPARE(traces.first(), QStringLiteral("ModalForm about to change from \"MainForm\" to \"A\""));
        QCOMPARE(traces[1], QStringLiteral("ModalForm changing from \"MainForm\" to \"A\""));
    }

    void pushingNoFormAsksFirst_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("depth");
        QTest::newRow("Ignore records it") << 4 << 1;
        QTest::newRow("Continue changes nothing") << 5 << 0;
    }
    void pushingNoFormAsksFirst()
    {
        QFETCH(int, reply);
        answerVerify(reply);
        PushModal(nullptr, QStringLiteral("changing"));
        QTEST(ModalStack ? ModalStack->Count() : 0, "depth");
        QCOMPARE(traces.first(), QStringLiteral("Assertion Failed: Attempt to declare NIL TForm as Modal!"));
        if (reply == 4)
            QCOMPARE(traces.last(), QStringLiteral("ModalForm changing from \"MainForm\" to NIL"));
        ModalStack.reset();
    }

    void verifyReplies_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("close box") << 0 << "abort";
        QTest::newRow("Silent Abort") << 2 << "abort";
        QTest::newRow("Re-Assert") << 3 << "assert";
        QTest::newRow("Ignore") << 4 << "true";
        QTest::newRow("Continue") << 5 << "false";
    }
    void verifyReplies()
    {
        QFETCH(int, reply);
        QFETCH(QString, outcome);
        QVERIFY(VERIFY(true, QStringLiteral("never asked")));
        QString shown;
        answerVerify(reply, &shown);
        QString result;
        const int line = __LINE__ + 2;
        try {
            result = VERIFY(false, QStringLiteral("x")) ? QStringLiteral("true") : QStringLiteral("false");
        } catch (const Platform::EAbort&) {
            result = QStringLiteral("abort");
        } catch (const Platform::EAssertionFailed& e) {
            result = QStringLiteral("assert");
            QCOMPARE(e.Message(), AssertMsg);
        }
        QCOMPARE(result, outcome);
        QCOMPARE(AssertReply, quint32(reply));
        QCOMPARE(AssertFile, QStringLiteral("tst_formhelpers.cpp"));
        QCOMPARE(AssertLine, line);
        QCOMPARE(AssertMsg,
            QStringLiteral("x\r\n(Address ") + PHEX(AssertAddr)
                + QStringLiteral("\r\ntst_formhelpers.cpp, line ") + QString::number(line)
                + QLatin1Char(')'));
        QCOMPARE(shown, QString(AssertMsg).replace(CRLF, LF));
        QCOMPARE(traces.first(), QStringLiteral("Assertion Failed: x"));
    }

    void verifyAbortWithMessageShowsItFirst()
    {
        answerVerify(1);
        // Then the error box with its Abort button.
        QTimer::singleShot(0, [] {
            QTRY_VERIFY(qobject_cast<TPromptForm*>(QApplication::activeModalWidget()) == nullptr);
            whenModalShows<TMessageForm>([](TMessageForm* box) {
                QCOMPARE(box->text(), QStringLiteral("broken"));
                box->ButtonOf(mbAbort)->click();
            });
        });
        QVERIFY_THROWS_EXCEPTION(Platform::EAbort, VERIFY(false, QStringLiteral("broken")));
    }

    void captionPlaceholders_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("expected");
        QTest::newRow("filled") << "Quorrel vX.YY (C) YYYY" << false << "Quorrel v1.0.3.0 (C) 2024";
        QTest::newRow("administrator") << "Quorrel vX.YY" << true << "[Administrator] Quorrel v1.0.3.0";
        QTest::newRow("prefix not twice") << "[Administrator] Quorrel" << true << "[Administrator] Quorrel";
        QTest::newRow("case-sensitive") << "x.yy yyyy" << false << "x.yy yyyy";
    }
    void captionPlaceholders()
    {
        QFETCH(QString, caption);
        QFETCH(bool, admin);
        QFETCH(QString, expected);
        const QString once = TFormHelper::UpdateCaption(caption, QStringLiteral("1.0.3.0"), 2024, admin);
        QCOMPARE(once, expected);
        QCOMPARE(TFormHelper::UpdateCaption(once, QStringLiteral("1.0.3.0"), 2024, admin), expected);
    }

    void updateCaptionOfAForm()
    {
        QWidget form;
        form.setWindowTitle(QStringLiteral("Tool X.YY"));
        TFormHelper::ProductVersion = [] { return QStringLiteral("2.1.0.0"); };
        TFormHelper::UpdateCaption(&form);
        QVERIFY(form.windowTitle().endsWith(QStringLiteral("Tool 2.1.0.0")));
    }

    void childrenInTabOrder()
    {
        QWidget form;
        auto* label = new QLabel(&form);
        auto* second = new QPushButton(&form);
        auto* first = new QPushButton(&form);
        auto* panel = new QWidget(&form);
        auto* inner = new QPushButton(panel);
        auto* action = new QAction(&form);
        QWidget::setTabOrder(first, second);
        QWidget::setTabOrder(second, panel);
        QCOMPARE(TFormHelper::Children(&form), QObjectList({ label, second, first, panel, action }));
        QCOMPARE(TFormHelper::Children(&form, QPushButton::staticMetaObject), QObjectList({ second, first }));
        QCOMPARE(GetChildren(&form, QPushButton::staticMetaObject), QList<QWidget*>({ first, second }));
        const QList<QWidget*> ordered = GetChildren(&form, QWidget::staticMetaObject);
        QVERIFY(ordered.indexOf(first) < ordered.indexOf(second));
        QVERIFY(ordered.indexOf(second) < ordered.indexOf(panel));
        QCOMPARE(
            TFormHelper::Descendants(&form), QObjectList({ label, second, first, panel, action, inner }));
        QCOMPARE(TFormHelper::Descendants(&form, QPushButton::staticMetaObject),
            QObjectList({ second, first, inner }));
        QVERIFY(GetChildren(nullptr, QWidget::staticMetaObject).isEmpty());
    }

    void mainFormAndModalState()
    {
        QWidget* main = ApplicationMainForm();
        QVERIFY(TFormHelper::IsMainForm(main));
        QVERIFY(TFormHelper::IsModal(main));
        QWidget other;
        QVERIFY(!TFormHelper::IsMainForm(&other));
        QVERIFY(!TFormHelper::IsMainForm(nullptr));
        QDialog dialog;
        bool modalWhileShown = false;
        whenModalShows<QDialog>([&](QDialog* d) {
            modalWhileShown = TFormHelper::IsModal(d);
            d->done(0);
        });
        TFormHelper::ShowModal(&dialog);
        QVERIFY(modalWhileShown);
        QVERIFY(!TFormHelper::IsModal(&dialog));
        QCOMPARE(TFormHelper::Scale(nullptr, 17), 17);
        QCOMPARE(TFormHelper::Scale(main, 96), PixelsPerInch(main));
    }

    void hotKeyCodes_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("code");
        QTest::newRow("q") << "q" << 0x4000 + 'Q';
        QTest::newRow("Z") << "Z" << 0x4000 + 'Z';
        QTest::newRow("1") << "1" << -1;
        QTest::newRow("umlaut") << QStringLiteral("\u00e4") << -1;
    }
    void hotKeyCodes()
    {
        QFETCH(QString, letter);
        QFETCH(int, code);
        QWidget form;
        QAction* action = TFormHelper::RegisterHotKey(&form, letter[0], Qt::ControlModifier, [](QObject*) {});
        if (code < 0)
            QVERIFY(!action);
        else
            QCOMPARE(action->property("ShortCut").toInt(), code);
    }

    void hotKeysArriveAtTheActiveForm()
    {
        QWidget* main = ApplicationMainForm();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QList<QPair<int, int>> keys;
        TFormHelper::SetOnKeyDown(main, [&keys](QObject*, quint16& key, Qt::KeyboardModifiers shift) {
            keys << qMakePair(int(key), int(shift));
            key = 0;
        });
        int ownHandler = 0;
        const QList<QAction*> added
            = TFormHelper::RegisterHotKeys(main, QStringLiteral("a-1b"), Qt::ControlModifier);
        QCOMPARE(added.size(), 2);
        TFormHelper::RegisterHotKey(
            main, quint16(0x71), Qt::NoModifier, [&ownHandler](QObject*) { ++ownHandler; });
        QTest::keyClick(main, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(main, Qt::Key_F2);
        const QList<QPair<int, int>> expected { { 'B', int(Qt::ControlModifier) } };
        QCOMPARE(keys, expected);
        QCOMPARE(ownHandler, 1);
        QCOMPARE(TFormHelper::HotKeys(main).size(), 3);
        TFormHelper::ClearHotKeys(main);
        QVERIFY(TFormHelper::HotKeys(main).isEmpty());
        QTest::keyClick(main, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(keys.size(), 1);
        QVERIFY_THROWS_EXCEPTION(
            Platform::ERangeError, TFormHelper::RegisterHotKeys(main, std::vector<quint32> { 65536 }, {}));
        TFormHelper::SetOnKeyDown(main, {});
    }

    // A form with a window procedure gets a posted message later, from the event loop; a form
    // without a window handle takes nothing.
    void postedMessagesReachTheWindowProcedure()
    {
        struct TRecordingForm : Korvex::TForm
        {
            QList<Platform::UINT> received;
            void WndProc(Platform::TMessage& message) override
            {
                received << message.Msg << Platform::UINT(message.WParam) << Platform::UINT(message.LParam);
            }
        };
        TRecordingForm form;
        const Platform::UINT msg = Platform::WM_APP + 42;
        QVERIFY(TFormHelper::PostMessage(&form, msg, 7, 9));
        QVERIFY(form.received.isEmpty());
        QTRY_COMPARE(form.received, QList<Platform::UINT>({ msg, 7, 9 }));
        QWidget plain;
        QVERIFY(!TFormHelper::PostMessage(&plain, msg, 0, 0));
        QVERIFY(!TFormHelper::PostMessage(nullptr, msg, 0, 0));
    }

    void objectArrayLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("shorter") << 1;
        QTest::newRow("longer, new ones empty") << 4;
        QTest::newRow("none") << 0;
        QTest::newRow("negative") << -1;
    }
    void objectArrayLength()
    {
        QFETCH(int, length);
        QObject a;
        QObject b;
        QObjectList array { &a, &b };
        if (length < 0) {
            QVERIFY_THROWS_EXCEPTION(Platform::ERangeError, TObjArrHelper::SetLen(array, length));
            QCOMPARE(array.size(), 2);
            return;
        }
        TObjArrHelper::SetLen(array, length);
        QCOMPARE(array.size(), length);
        for (int i = 0; i < length; ++i)
            QCOMPARE(array[i], i == 0 ? &a : i == 1 ? &b : nullptr);
        TObjArrHelper::Clear(array);
        QVERIFY(array.isEmpty());
    }

    void hotKeyWithoutAnyHandlerIsAnAssertion()
    {
        QWidget form;
        try {
            TFormHelper::RegisterHotKey(&form, QChar(u'k'), Qt::NoModifier);
            QFAIL("registered without a handler");
        } catch (const Platform::EAssertionFailed& e) {
            QVERIFY(e.Message().startsWith(QStringLiteral(
                "Cannot register HotKey when OnKeyDown isn't assigned (Korvex.VCL.Helpers, line ")));
        }
        QVERIFY(TFormHelper::HotKeys(&form).isEmpty());
    }

    void goneFormsArePruned()
    {
        waitUntilIdle();
        QWidget kept;
        TFormHelper::RegisterHotKey(&kept, QChar(u'k'), Qt::NoModifier, [](QObject*) {});
        auto form = std::make_unique<QWidget>();
        TFormHelper::RegisterHotKey(form.get(), QChar(u'p'), Qt::NoModifier, [](QObject*) {});
        const int before = TFormHelper::RegisteredForms();
        form.reset();
        QCOMPARE(TFormHelper::RegisteredForms(), before); // until the application is idle
        waitUntilIdle();
        QCOMPARE(TFormHelper::RegisteredForms(), before - 1);
        QCOMPARE(TFormHelper::HotKeys(&kept).size(), 1);
    }

    void performClickNeedsAVisibleEnabledHandledItem()
    {
        QAction item;
        QObject* seen = nullptr;
        int calls = 0;
        TMenuItemHelper::PerformClick(&item, this); // no handler: nothing
        TMenuItemHelper::SetOnClick(&item, [&](QObject* sender) {
            seen = sender;
            ++calls;
        });
        TMenuItemHelper::PerformClick(&item, this);
        QCOMPARE(seen, this);
        TMenuItemHelper::PerformClick(&item, nullptr);
        QCOMPARE(seen, nullptr);
        item.setEnabled(false);
        TMenuItemHelper::PerformClick(&item, this);
        item.setEnabled(true);
        item.setVisible(false);
        TMenuItemHelper::PerformClick(&item, this);
        QCOMPARE(calls, 2);
        item.setVisible(true);
        item.trigger(); // a real click sends the item itself
        QCOMPARE(seen, &item);
        QCOMPARE(calls, 3);
        TMenuItemHelper::PerformClick(nullptr, this);
    }

    void popupMenuOfAnItem()
    {
        QMenuBar bar;
        QMenu* file = bar.addMenu(QStringLiteral("&File"));
        QAction* save = file->addAction(QStringLiteral("Save"));
        QMenu popup;
        QAction* copy = popup.addAction(QStringLiteral("Copy Bitmap to Clipboard"));
        QCOMPARE(TMenuItemHelper::PopupMenu(copy), &popup);
        QCOMPARE(TMenuItemHelper::PopupMenu(save), nullptr);
        QCOMPARE(TMenuItemHelper::PopupMenu(nullptr), nullptr);
    }
};

int main(int argc, char** argv)
{
    return runSuiteWithMainForm<TestFormHelpers>(argc, argv);
}

#include "tst_formhelpers.moc"
