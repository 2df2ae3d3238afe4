// SPDX-License-Identifier: MIT
// A document job and a worker that takes its time (a decode of minutes, held here by a gate
// the test opens): Cancel ends a load at once and drops what the worker brings later, also
// once the job itself is gone; a save is waited for, so that it never leaves a file half done.
#include "DocumentJob.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

using Quorrel::DocumentJob;
using Quorrel::TOutcome;

namespace {

// Stands for a slow decode or write: it ends only once the gate is open, then hands a
// function to the UI thread, as a load hands its preview.
struct Gate
{
    std::atomic<bool> open { false };
    std::atomic<bool> ended { false };
    std::atomic<int> posted { 0 }; // functions the UI thread ran
};

DocumentJob::Work slowWork(const std::shared_ptr<Gate>& gate)
{
    return [gate](const std::atomic<bool>&, const DocumentJob::Post& post) {
        while (!gate->open)
            std::this_thread::yield();
        post([gate] { ++gate->posted; });
        gate->ended = true;
        return TOutcome::done();
    };
}

} // namespace

class TestDocumentJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows: the job still there when the worker ends, or destroyed before.
    void cancelledLoadEndsAtOnce_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("job kept") << false;
        QTest::newRow("job destroyed") << true;
    }
    void cancelledLoadEndsAtOnce()
    {
        QFETCH(bool, destroyed);
        const auto gate = std::make_shared<Gate>();
        int delivered = 0;
        TOutcome deliveredOutcome;
        auto job = std::make_unique<DocumentJob>(DocumentJob::Kind::Load, QStringLiteral("slow.png"), slowWork(gate),
            [&](const TOutcome& outcome) { ++delivered, deliveredOutcome = outcome; });
        QSignalSpy finished(job.get(), &DocumentJob::finished);
        job->start();
        QElapsedTimer waited;
        waited.start();
        job->cancel();
        // Delivered inside cancel, while the worker still decodes.
        QVERIFY(job->isFinished());
        QCOMPARE(delivered, 1);
        QCOMPARE(deliveredOutcome.kind, TOutcome::Cancelled);
        QCOMPARE(finished.count(), 1);
        job->waitForFinished();
        QVERIFY2(waited.elapsed() < 500, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(!gate->ended);
        QVERIFY(DocumentJob::runningWorkers() > 0);
        if (destroyed)
            job.reset();
        gate->open = true;
        QTRY_COMPARE(DocumentJob::runningWorkers(), 0);
        // What the worker handed over after it was let go is dropped, and nothing is delivered
        // again.
        QCoreApplication::processEvents();
        QCOMPARE(gate->posted.load(), 0);
        QCOMPARE(delivered, 1);
    }

    // A load destroyed unfinished (its window closing) does not wait for its worker either.
    void destroyedLoadDoesNotWait()
    {
        const auto gate = std::make_shared<Gate>();
        auto job = std::make_unique<DocumentJob>(
            DocumentJob::Kind::Load, QStringLiteral("slow.png"), slowWork(gate), [](const TOutcome&) { });
        job->start();
        QElapsedTimer waited;
        waited.start();
        job.reset();
        QVERIFY2(waited.elapsed() < 500, qPrintable(QString::number(waited.elapsed())));
        gate->open = true;
        QTRY_COMPARE(DocumentJob::runningWorkers(), 0);
        QCOMPARE(gate->posted.load(), 0);
    }

    // Cancel only asks a save to stop: its outcome is the worker's, once it has ended.
    void cancelledSaveIsWaitedFor()
    {
        const auto gate = std::make_shared<Gate>();
        std::optional<TOutcome::Kind> delivered;
        DocumentJob job(DocumentJob::Kind::Save, QStringLiteral("out.png"), slowWork(gate),
            [&](const TOutcome& outcome) { delivered = outcome.kind; });
        job.start();
        job.cancel();
        QVERIFY(job.isCancelled());
        QVERIFY(!job.isFinished());
        QVERIFY(!delivered);
        gate->open = true;
        QTRY_VERIFY(job.isFinished());
        QCOMPARE(delivered, std::optional(TOutcome::Done));
        QTRY_COMPARE(DocumentJob::runningWorkers(), 0);
    }

    // A load that runs to its end hands over what its worker posted, then its outcome.
    void finishedLoadDeliversItsWork()
    {
        const auto gate = std::make_shared<Gate>();
        gate->open = true;
        std::optional<TOutcome::Kind> delivered;
        int postedBeforeDelivery = -1;
        DocumentJob job(DocumentJob::Kind::Load, QStringLiteral("quick.png"), slowWork(gate),
            [&](const TOutcome& outcome) { delivered = outcome.kind, postedBeforeDelivery = gate->posted; });
        job.start();
        QTRY_VERIFY(job.isFinished());
        QCOMPARE(delivered, std::optional(TOutcome::Done));
        QCOMPARE(postedBeforeDelivery, 1);
    }
};

QTEST_GUILESS_MAIN(TestDocumentJob)
#include "tst_documentjob.moc"
