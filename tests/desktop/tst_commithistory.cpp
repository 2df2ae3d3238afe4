// SPDX-License-Identifier: MIT
// Undo and redo of commits: steps come back in order, a new commit drops what could be redone,
// and the pictures kept stay within the budget, the oldest dropped first.
#include "CommitHistory.h"

#include <QSignalSpy>
#include <QTest>

using Quorrel::BandState;
using Quorrel::CommitHistory;

namespace {

// A state told apart by its scale; its picture takes height * 4 * 10 bytes (10 px, 32-bit).
BandState state(int scale, int height = 10)
{
    QImage picture(10, height, QImage::Format_RGB32);
    picture.fill(qRgb(scale, 0, 0));
    return { picture, Platform::TRect { 0, 1, 10, 5 }, scale, scale % 2 == 0 };
}

} // namespace

class TestCommitHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoAndRedoWalkTheSteps()
    {
        CommitHistory history;
        QSignalSpy changed(&history, &CommitHistory::changed);
        QVERIFY(!history.canUndo());
        QVERIFY(!history.undo(state(99)));
        history.recordCommit(state(1));
        history.recordCommit(state(2));
        QCOMPARE(changed.count(), 2);
        // Now at 3: undo gives 2, then 1; redo gives 2, then 3 back.
        std::optional<BandState> back = history.undo(state(3));
        QCOMPARE(back->scale, 2);
        QCOMPARE(back->master.pixel(0, 0), qRgb(2, 0, 0));
        QCOMPARE(back->band, (Platform::TRect { 0, 1, 10, 5 }));
        QVERIFY(back->edited);
        QCOMPARE(history.undo(*back)->scale, 1);
        QVERIFY(!history.canUndo());
        QCOMPARE(history.redoSteps(), 2);
        QCOMPARE(history.redo(state(1))->scale, 2);
        QCOMPARE(history.redo(state(2))->scale, 3);
        QVERIFY(!history.canRedo());
        QVERIFY(!history.redo(state(3)));
        QCOMPARE(history.undoSteps(), 2);
    }

    void aNewCommitDropsTheRedoSteps()
    {
        CommitHistory history;
        history.recordCommit(state(1));
        history.recordCommit(state(2));
        history.undo(state(3));
        QVERIFY(history.canRedo());
        history.recordCommit(state(7));
        QVERIFY(!history.canRedo());
        QCOMPARE(history.undo(state(8))->scale, 7);
        QCOMPARE(history.undo(state(7))->scale, 1);
    }

    void clearForgetsEverything()
    {
        CommitHistory history;
        history.recordCommit(state(1));
        history.undo(state(2));
        history.clear();
        QVERIFY(!history.canUndo());
        QVERIFY(!history.canRedo());
        QCOMPARE(history.bytes(), 0);
    }

    void staysWithinTheBudget_data()
    {
        QTest::addColumn<int>("budgetStates"); // how many 400-byte pictures fit
        QTest::addColumn<int>("commits");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("oldestKept");
        QTest::newRow("all fit") << 5 << 3 << 3 << 1;
        QTest::newRow("the oldest go") << 3 << 6 << 3 << 4;
        QTest::newRow("one fits") << 1 << 4 << 1 << 4;
        QTest::newRow("none fits") << 0 << 2 << 0 << 0;
    }

    void staysWithinTheBudget()
    {
        QFETCH(int, budgetStates);
        QFETCH(int, commits);
        QFETCH(int, kept);
        QFETCH(int, oldestKept);
        const qint64 each = state(0).master.sizeInBytes();
        CommitHistory history(each * budgetStates);
        for (int i = 1; i <= commits; ++i) {
            history.recordCommit(state(i));
            QVERIFY(history.bytes() <= each * budgetStates);
        }
        QCOMPARE(history.undoSteps(), kept);
        int oldest = 0;
        BandState current = state(100);
        while (std::optional<BandState> back = history.undo(current)) {
            oldest = back->scale;
            current = *back;
        }
        QCOMPARE(oldest, oldestKept);
    }

    void redoStepsCountInTheBudget()
    {
        const qint64 each = state(0).master.sizeInBytes();
        CommitHistory history(each * 3);
        history.recordCommit(state(1));
        history.recordCommit(state(2));
        history.recordCommit(state(3));
        // A bigger present state pushed for redo makes room by dropping the oldest undo step.
        const std::optional<BandState> back = history.undo(state(4, 20));
        QCOMPARE(back->scale, 3);
        QVERIFY(history.bytes() <= each * 3);
        QCOMPARE(history.undoSteps(), 1);
        QCOMPARE(history.redo(*back)->master.height(), 20);
    }
};

QTEST_GUILESS_MAIN(TestCommitHistory)
#include "tst_commithistory.moc"
