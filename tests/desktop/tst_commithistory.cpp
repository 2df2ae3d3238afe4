// SPDX-License-Identifier: MIT
// Undo and redo of commits: steps come back in order, a new commit drops what could be redone,
// and the pictures kept stay within the budget, the oldest dropped first.
#include "BandDocument.h"
#include "CommitHistory.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Quorrel::BandState;
using Quorrel::CommitHistory;

namespace {

// A state told apart by its scale; its picture takes height * 4 * 10 bytes (10 px, 32-bit),
// and it holds no result.
BandState state(int scale, int height = 10)
{
    QImage picture(10, height, QImage::Format_RGB32);
    picture.fill(qRgb(scale, 0, 0));
    return { picture, Quorrel::BandOperation(1, 5, scale), QImage(), QImage(), scale % 2 == 0 };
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
        QCOMPARE(back->operation.scale(), 2);
        QCOMPARE(back->master.pixel(0, 0), qRgb(2, 0, 0));
        QCOMPARE(back->operation, Quorrel::BandOperation(1, 5, 2));
        QVERIFY(back->resultWritten);
        QCOMPARE(history.undo(*back)->operation.scale(), 1);
        QVERIFY(!history.canUndo());
        QCOMPARE(history.redoSteps(), 2);
        QCOMPARE(history.redo(state(1))->operation.scale(), 2);
        QCOMPARE(history.redo(state(2))->operation.scale(), 3);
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
        QCOMPARE(history.undo(state(8))->operation.scale(), 7);
        QCOMPARE(history.undo(state(7))->operation.scale(), 1);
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
            oldest = back->operation.scale();
            current = *back;
        }
        QCOMPARE(oldest, oldestKept);
    }

    void aRestoredDocumentIsTheOneBeforeTheCommit()
    {
        QTemporaryDir dir;
        QImage picture(20, 30, QImage::Format_RGB888);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                picture.setPixel(x, y, qRgb(y * 8, x * 10, 90));
        const QString file = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(picture.save(file));
        Quorrel::BandDocument document;
        QVERIFY(document.open(file).succeeded());
        document.setBand(Platform::TRect { 0, 5, 20, 15 });
        document.setScale(150);
        const BandState before = document.snapshot();
        const QImage result = document.waitForResult();
        QVERIFY(document.commit().succeeded());
        QCOMPARE(document.master().height(), 35);
        QVERIFY(document.setScale(60).succeeded());

        QSignalSpy master(&document, &Quorrel::BandDocument::masterChanged);
        QSignalSpy scale(&document, &Quorrel::BandDocument::scaleChanged);
        QVERIFY(document.restore(before).succeeded());
        QCOMPARE(master.count(), 1);
        QCOMPARE(scale.count(), 1);
        QCOMPARE(document.master(), before.master);
        QCOMPARE(document.band(), (Platform::TRect { 0, 5, 20, 15 }));
        QCOMPARE(document.scale(), 150);
        QCOMPARE(document.waitForResult(), result);
        QVERIFY(document.isEdited());
        QCOMPARE(document.saveName(), file);
        // A snapshot without a picture changes nothing.
        QCOMPARE(document.restore(BandState()).kind, Quorrel::TOutcome::Unchanged);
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
        QCOMPARE(back->operation.scale(), 3);
        QVERIFY(history.bytes() <= each * 3);
        QCOMPARE(history.undoSteps(), 1);
        QCOMPARE(history.redo(*back)->master.height(), 20);
    }
};

QTEST_MAIN(TestCommitHistory)
#include "tst_commithistory.moc"
