// SPDX-License-Identifier: MIT
// The user-interface side of the debugging decision: the question box, answered every way,
// and the level menu, chosen from and dismissed.
#include "DialogDriver.h"
#include "Korvex.Debugging.Dialogs.h"
#include "Korvex.Prompts.h"

#include <QMenu>
#include <QPushButton>

using namespace Korvex;

class TestDebugDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void confirmBox_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("result");
        QTest::newRow("Yes") << QStringLiteral("Yes") << true;
        QTest::newRow("No") << QStringLiteral("No") << false;
        QTest::newRow("Escape") << QStringLiteral("Escape") << false;
        QTest::newRow("close button") << QStringLiteral("close") << false;
    }
    void confirmBox()
    {
        QFETCH(QString, action);
        QFETCH(bool, result);
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenModalShows<TMessageForm>([&](TMessageForm* box) {
            title = box->windowTitle();
            icon = box->icon();
            if (action == QLatin1String("Yes"))
                box->ButtonOf(mbYes)->click();
            else if (action == QLatin1String("No"))
                box->ButtonOf(mbNo)->click();
            else if (action == QLatin1String("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        QCOMPARE(ConfirmBox(QStringLiteral("IsDebuggerPresent?")), result);
        QCOMPARE(title, QStringLiteral("Confirm"));
        QCOMPARE(icon, QMessageBox::Question);
    }

    void levelMenu_data()
    {
        QTest::addColumn<int>("pick");
        QTest::addColumn<int>("level");
        QTest::newRow("first item") << 0 << int(dlNone);
        QTest::newRow("Verbose") << 7 << int(dlVerbose);
        QTest::newRow("last item") << 9 << int(dlEverything);
        QTest::newRow("dismissed") << -1 << int(dlNone);
    }
    void levelMenu()
    {
        QFETCH(int, pick);
        QFETCH(int, level);
        QStringList captions;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (const QAction* action : menu->actions())
                captions.append(action->text());
            if (pick < 0)
                QTest::keyClick(menu, Qt::Key_Escape);
            else
                QTest::mouseClick(
                    menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(pick)).center());
        });
        QCOMPARE(DebugLevelMenu(), TDebugLevel(level));
        QCOMPARE(captions,
            (QStringList { "None", "Error", "Warning", "Log", "Info", "Debug", "Detail", "Verbose", "All",
                "Everything" }));
    }

    void noMainFormYet()
    {
        QVERIFY(!MainFormVisible());
        InitDebuggingUi();
        QVERIFY(!MainFormShown());
        MainFormShown = nullptr;
        ConfirmQuestion = nullptr;
        ChooseDebugLevel = nullptr;
    }
};

QTEST_MAIN(TestDebugDialogs)
#include "tst_debugdialogs.moc"
