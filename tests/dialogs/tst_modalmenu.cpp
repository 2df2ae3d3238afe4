// SPDX-License-Identifier: MIT
// Modal popup menus driven through a real QMenu, and the pointer-change stack.
#include "Korvex.VCL.Funcs.h"
#include "Korvex.VCL.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <thread>

using namespace Korvex;

namespace {

// Runs act on the open popup once it is showing.
void whenMenuShows(std::function<void(QMenu*)> act)
{
    QTimer::singleShot(0, [act] {
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        act(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    });
}

QAction* entry(const TModalPopupMenu& pop, int index)
{
    return pop.Handle()->actions().at(index - 1);
}

Qt::CursorShape overrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BitmapCursor; // BitmapCursor: no override at all
}

} // namespace

class TestModalMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemsAreNumberedFromOneAndSeparatorsCount()
    {
        TModalPopupMenu pop;
        pop.Add(QStringLiteral("One"));
        pop.Add(QStringLiteral("-"));
        TModalMenuItem* three = TModalMenuItem::Create(pop, false, QStringLiteral("Three"));
        QCOMPARE(pop.Count(), 3u);
        QCOMPARE(three->Index(), 3u);
        QCOMPARE(pop.GetItem(3), three);
        QVERIFY(!pop.GetItem(0));
        QVERIFY(!pop.GetItem(4));
        QVERIFY(entry(pop, 2)->isSeparator());
        QVERIFY(!entry(pop, 3)->isEnabled());
        QStringList seen;
        for (TModalMenuItem* item : pop)
            seen << GetCaption(item);
        QCOMPARE(seen, QStringList({ "One", "-", "Three" }));
        TPopEnumerator e = pop.GetEnumerator();
        int visited = 0;
        while (e.MoveNext())
            QCOMPARE(e.GetCurrent()->Index(), quint32(++visited));
        QCOMPARE(visited, 3);
    }

    void absentItemsReadEmptyAndIgnoreWrites()
    {
        SetTag(nullptr, 5);
        SetCaption(nullptr, QStringLiteral("x"));
        QCOMPARE(GetTag(nullptr), 0);
        QCOMPARE(GetCaption(nullptr), QString());
    }

    void cloneIsDetached()
    {
        TModalPopupMenu pop;
        TModalMenuItem* item = pop.Add(QStringLiteral("Level"));
        SetTag(item, 7);
        const auto copy = item->Clone();
        QCOMPARE(copy->Menu(), nullptr);
        QCOMPARE(copy->Index(), 0u);
        QCOMPARE(GetTag(copy.get()), 7);
        QCOMPARE(GetCaption(copy.get()), QStringLiteral("Level"));
        SetCaption(copy.get(), QStringLiteral("Other")); // a detached copy touches no menu
        QCOMPARE(entry(pop, 1)->text(), QStringLiteral("Level"));
    }

    void menuCloneIsAMenuOfItsOwn()
    {
        TModalPopupMenu pop;
        SetTag(pop.Add(QStringLiteral("One")), 11);
        pop.Add(QStringLiteral("-"));
        SetTag(pop.Add(QStringLiteral("Three"), false), 33);
        const auto copy = pop.Clone();
        QCOMPARE(copy->Count(), 3u);
        QVERIFY(copy->Handle() != pop.Handle());
        for (quint32 i = 1; i <= 3; ++i) {
            QCOMPARE(copy->GetItem(i)->Menu(), copy.get());
            QCOMPARE(copy->GetItem(i)->Index(), i);
            QCOMPARE(GetTag(copy->GetItem(i)), GetTag(pop.GetItem(i)));
            QCOMPARE(entry(*copy, int(i))->text(), entry(pop, int(i))->text());
            QCOMPARE(entry(*copy, int(i))->isSeparator(), entry(pop, int(i))->isSeparator());
            QCOMPARE(entry(*copy, int(i))->isEnabled(), entry(pop, int(i))->isEnabled());
        }
        SetCaption(copy->GetItem(1), QStringLiteral("Changed"));
        QCOMPARE(entry(pop, 1)->text(), QStringLiteral("One"));
    }

    void enumeratorCloneGoesOnByItself()
    {
        TModalPopupMenu pop;
        pop.Add(QStringLiteral("A"));
        pop.Add(QStringLiteral("B"));
        TPopEnumerator e = pop.GetEnumerator();
        QVERIFY(e.MoveNext());
        const auto copy = e.Clone();
        QCOMPARE(copy->GetCurrent(), pop.GetItem(1));
        QVERIFY(copy->MoveNext());
        QVERIFY(!copy->MoveNext());
        QCOMPARE(e.GetCurrent(), pop.GetItem(1));
    }

    void objectOperations()
    {
        TModalPopupMenu pop;
        TModalMenuItem* item = pop.Add(QStringLiteral("A"));
        const TPopEnumerator e = pop.GetEnumerator();
        QVERIFY(pop.IsKindOf<TModalPopupMenu>());
        QVERIFY(item->IsClass<TModalMenuItem>());
        QVERIFY(e.IsKindOf<TPopEnumerator>());
        QVERIFY(!pop.IsKindOf<TModalMenuItem>());
        QVERIFY(!item->IsKindOf<QObject>());
        // Each object has a monitor of its own.
        QVERIFY(pop.Lock());
        QVERIFY(item->TryLock());
        QVERIFY(e.TryLock(0, false));
        bool elsewhere = true;
        std::thread([&] { elsewhere = pop.TryLock(); }).join();
        QVERIFY(!elsewhere);
        e.Unlock();
        item->Unlock();
        pop.Unlock();
        std::thread([&] {
            elsewhere = pop.TryLock();
            if (elsewhere)
                pop.Unlock();
        }).join();
        QVERIFY(elsewhere);
    }

    void captionChangeReplacesOnlyItsEntry()
    {
        TModalPopupMenu pop;
        pop.Add(QStringLiteral("A"));
        pop.Add(QStringLiteral("-"));
        pop.Add(QStringLiteral("C"));
        SetCaption(pop.GetItem(2), QStringLiteral("Middle"));
        QCOMPARE(entry(pop, 1)->text(), QStringLiteral("A"));
        QVERIFY(!entry(pop, 2)->isSeparator());
        QCOMPARE(entry(pop, 2)->text(), QStringLiteral("Middle"));
        QCOMPARE(entry(pop, 3)->text(), QStringLiteral("C"));
        QCOMPARE(GetCaption(pop.GetItem(2)), QStringLiteral("Middle"));
    }

    void copiesAPlatformMenu()
    {
        QMenu source;
        QAction* a = source.addAction(QStringLiteral("Errors"));
        a->setProperty("Tag", 3);
        source.addSeparator();
        QAction* c = source.addAction(QStringLiteral("Everything"));
        c->setEnabled(false);
        c->setProperty("Tag", 9);
        TModalPopupMenu pop(source);
        QCOMPARE(pop.Count(), 3u);
        QCOMPARE(GetTag(pop.GetItem(1)), 3);
        QCOMPARE(GetCaption(pop.GetItem(2)), QStringLiteral("-"));
        QCOMPARE(GetTag(pop.GetItem(3)), 9);
        QVERIFY(!entry(pop, 3)->isEnabled());
    }

    void executeReturnsTheChosenItem()
    {
        TModalPopupMenu pop;
        pop.Add(QStringLiteral("One"), false);
        pop.Add(QStringLiteral("-"));
        pop.Add(QStringLiteral("Three"));
        pop.Add(QStringLiteral("Four"));
        // Down skips the disabled item and the separator.
        whenMenuShows([](QMenu* menu) {
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QCOMPARE(pop.Execute(QPoint(100, 100)), pop.GetItem(3));

        whenMenuShows([&pop](QMenu* menu) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry(pop, 4)).center());
        });
        QCOMPARE(pop.Execute(50, 60), pop.GetItem(4));
    }

    void dismissedOrDisabledChoiceGivesNone()
    {
        TModalPopupMenu pop;
        pop.Add(QStringLiteral("Off"), false);
        pop.Add(QStringLiteral("On"));
        whenMenuShows([&pop](QMenu* menu) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry(pop, 1)).center());
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        QCOMPARE(pop.Execute(), nullptr);
        QVERIFY(!QApplication::activePopupWidget());
    }

    void waitPointersNest()
    {
        QCOMPARE(overrideShape(), Qt::BitmapCursor);
        BeginWait(crHourGlass);
        QCOMPARE(overrideShape(), Qt::WaitCursor);
        BeginWait(crArrow);
        QCOMPARE(overrideShape(), Qt::ArrowCursor);
        QVERIFY(EndWait());
        QCOMPARE(overrideShape(), Qt::WaitCursor);
        QVERIFY(EndWait());
        QCOMPARE(overrideShape(), Qt::BitmapCursor);
        QCOMPARE(ScreenCursor(), crDefault);
        QVERIFY(!EndWait());
        QCOMPARE(WaitDepth(), 0);
    }

    void sqlWaitCanBeSwitchedOff()
    {
        WaitCursorForSQL = false;
        BeginWait(crSQLWait);
        QCOMPARE(overrideShape(), Qt::BitmapCursor);
        QCOMPARE(WaitDepth(), 1);
        QVERIFY(EndWait());
        WaitCursorForSQL = true;
        BeginWait(crSQLWait);
        QCOMPARE(overrideShape(), Qt::BusyCursor);
        QVERIFY(EndWait());
        QCOMPARE(overrideShape(), Qt::BitmapCursor);
    }

    void noneKeepsThePointerButStillPushes()
    {
        BeginWait(crHourGlass);
        BeginWait(crNone);
        QCOMPARE(overrideShape(), Qt::WaitCursor);
        QCOMPARE(WaitDepth(), 2);
        QVERIFY(EndWait());
        QVERIFY(EndWait());
        QCOMPARE(overrideShape(), Qt::BitmapCursor);
    }

    void otherThreadsAreIgnored()
    {
        bool ended = false;
        std::unique_ptr<QThread> worker(QThread::create([&ended] {
            BeginWait(crHourGlass);
            ended = EndWait();
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QVERIFY(ended);
        QCOMPARE(WaitDepth(), 0);
        QCOMPARE(overrideShape(), Qt::BitmapCursor);
    }

    void snapMovesThePointerToTheCentre()
    {
        QWidget window;
        window.setGeometry(200, 150, 120, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Snap(&window);
        QCOMPARE(QCursor::pos(), window.mapToGlobal(QPoint(60, 40)));
        Snap(nullptr);
    }
};

QTEST_MAIN(TestModalMenu)
#include "tst_modalmenu.moc"
