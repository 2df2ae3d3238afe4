// SPDX-License-Identifier: MIT
#include "DocumentJob.h"

#include <QThread>

namespace Quorrel {

namespace {

std::atomic<int> g_running { 0 };

} // namespace

// What the worker and the job share; the worker keeps it alive for as long as it runs.
struct DocumentJob::Shared
{
    std::atomic<bool> cancelled { false };
    TOutcome result; // written by the worker, read after it has ended
    // UI thread only: the job still waiting for this work, null once it has let go.
    DocumentJob* job = nullptr;
};

DocumentJob::DocumentJob(Kind kind, const QString& fileName, Work work, Deliver deliver, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_fileName(fileName)
    , m_work(std::move(work))
    , m_deliver(std::move(deliver))
    , m_shared(std::make_shared<Shared>())
{
    m_shared->job = this;
}

DocumentJob::~DocumentJob()
{
    if (!m_thread)
        return;
    m_shared->cancelled = true;
    // A save is never left running behind its owner: its file would be left half done.
    if (m_kind == Kind::Save)
        m_thread->wait();
    letGo();
}

void DocumentJob::start()
{
    const std::shared_ptr<Shared> shared = m_shared;
    ++g_running;
    m_thread = QThread::create([shared, work = m_work] {
        const Post post = [shared](std::function<void()> toUi) {
            // The thread object lives on the UI thread until the worker has ended, so the
            // function runs there, and only while the job still waits.
            QMetaObject::invokeMethod(
                QThread::currentThread(),
                [shared, toUi = std::move(toUi)] {
                    if (shared->job && !shared->cancelled)
                        toUi();
                },
                Qt::QueuedConnection);
        };
        shared->result = work(shared->cancelled, post);
        --g_running;
    });
    // Queued to the UI thread (the thread object's own) once the worker has ended.
    connect(m_thread, &QThread::finished, m_thread, [shared] {
        if (shared->job)
            shared->job->takeResult();
    });
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

void DocumentJob::cancel()
{
    m_shared->cancelled = true;
    if (m_kind == Kind::Load && m_thread && !m_delivered) {
        letGo();
        deliver(TOutcome::cancelled());
    }
}

bool DocumentJob::isCancelled() const
{
    return m_shared->cancelled.load();
}

void DocumentJob::waitForFinished()
{
    if (m_delivered)
        return;
    if (m_thread)
        m_thread->wait();
    takeResult();
}

int DocumentJob::runningWorkers()
{
    return g_running.load();
}

void DocumentJob::takeResult()
{
    if (m_delivered || !m_thread || !m_thread->isFinished())
        return;
    m_thread = nullptr;
    m_shared->job = nullptr;
    TOutcome outcome = m_shared->result;
    // A save that got its file in place before Cancel was seen did write it, and says so.
    if (m_kind == Kind::Load && m_shared->cancelled)
        outcome = TOutcome::cancelled();
    deliver(outcome);
}

void DocumentJob::deliver(const TOutcome& outcome)
{
    m_delivered = true;
    m_outcome = outcome;
    Q_EMIT ending();
    if (m_deliver)
        m_deliver(m_outcome);
    Q_EMIT finished(m_outcome);
}

void DocumentJob::letGo()
{
    m_shared->job = nullptr;
    m_thread = nullptr;
}

} // namespace Quorrel
