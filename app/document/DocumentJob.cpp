// SPDX-License-Identifier: MIT
#include "DocumentJob.h"

#include <QThread>

namespace Quorrel {

DocumentJob::DocumentJob(Kind kind, const QString& fileName, Work work, Deliver deliver, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_fileName(fileName)
    , m_work(std::move(work))
    , m_deliver(std::move(deliver))
{
}

DocumentJob::~DocumentJob()
{
    // A job is never left running behind its owner: the worker's file would be left half done.
    if (m_thread) {
        m_cancelled = true;
        m_thread->wait();
    }
}

void DocumentJob::start()
{
    m_thread.reset(QThread::create([this] { m_result = m_work(m_cancelled); }));
    // QThread::finished arrives on this object's (the UI) thread once the worker has ended.
    connect(m_thread.get(), &QThread::finished, this, &DocumentJob::takeResult);
    m_thread->start();
}

void DocumentJob::cancel()
{
    m_cancelled = true;
}

void DocumentJob::waitForFinished()
{
    if (m_thread)
        m_thread->wait();
    takeResult();
}

void DocumentJob::takeResult()
{
    if (m_delivered || !m_thread || !m_thread->isFinished())
        return;
    m_delivered = true;
    m_outcome = m_result;
    // A load read to its end after Cancel is still dropped; a save that got its file in place
    // before Cancel was seen did write it, and says so.
    if (m_kind == Kind::Load && m_cancelled)
        m_outcome = TOutcome::cancelled();
    Q_EMIT ending();
    if (m_deliver)
        m_deliver(m_outcome);
    Q_EMIT finished(m_outcome);
}

} // namespace Quorrel
