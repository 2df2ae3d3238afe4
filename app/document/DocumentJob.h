// SPDX-License-Identifier: MIT
#pragma once

#include "Outcome.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace Quorrel {

// One load or save of the document, run on a worker thread of its own. The work function runs
// there; the document takes its result on the UI thread when the job finishes (finished()),
// or at once inside waitForFinished(). cancel() asks the work to stop: a cancelled load is
// discarded, a cancelled save leaves neither the file nor a temporary behind.
class DocumentJob : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Load, Save };

    // The work gets the job's cancel flag; what it returns reaches the document through
    // deliver, on the UI thread.
    using Work = std::function<TOutcome(const std::atomic<bool>& cancelled)>;
    using Deliver = std::function<void(const TOutcome&)>;

    DocumentJob(Kind kind, const QString& fileName, Work work, Deliver deliver, QObject* parent = nullptr);
    ~DocumentJob() override;

    Kind kind() const { return m_kind; }
    // The file loaded or written, as the user should see it named.
    QString fileName() const { return m_fileName; }

    void start();
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    bool isFinished() const { return m_delivered; }
    TOutcome outcome() const { return m_outcome; }

    // Blocks until the work has ended and its result is delivered. For the end of a session,
    // which cannot wait for the event loop, and for tests.
    void waitForFinished();

Q_SIGNALS:
    // The work has ended; its outcome is about to be delivered (which may tell the user of a
    // failure), so whatever shows the work in progress goes now.
    void ending();
    void finished(const Quorrel::TOutcome& outcome);

private:
    void takeResult();

    Kind m_kind;
    QString m_fileName;
    Work m_work;
    Deliver m_deliver;
    std::atomic<bool> m_cancelled { false };
    TOutcome m_result; // written by the worker, read after it has ended
    TOutcome m_outcome;
    bool m_delivered = false;
    std::unique_ptr<QThread> m_thread;
};

} // namespace Quorrel
