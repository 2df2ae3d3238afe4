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
// or at once inside waitForFinished().
//
// cancel() asks the work to stop. A load is let go at once: the job finishes as cancelled
// without waiting, and the worker, which owns what it reads with, may finish its decode in the
// background; its result is dropped. A save is waited for: it leaves neither the file nor a
// temporary behind, or it did write the file and says so.
class DocumentJob : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Load, Save };

    // Hands a function from the worker to the UI thread, where it runs while the job still
    // waits for this work (never after the job has finished, been cancelled or destroyed).
    using Post = std::function<void(std::function<void()>)>;
    // The work gets the job's cancel flag and the post function; what it returns reaches the
    // document through deliver, on the UI thread. It must not reach the job or its owner: it
    // may outlive both.
    using Work = std::function<TOutcome(const std::atomic<bool>& cancelled, const Post& post)>;
    using Deliver = std::function<void(const TOutcome&)>;

    DocumentJob(Kind kind, const QString& fileName, Work work, Deliver deliver, QObject* parent = nullptr);
    ~DocumentJob() override;

    Kind kind() const { return m_kind; }
    // The file loaded or written, as the user should see it named.
    QString fileName() const { return m_fileName; }

    void start();
    void cancel();
    bool isCancelled() const;
    bool isFinished() const { return m_delivered; }
    TOutcome outcome() const { return m_outcome; }

    // Blocks until the work has ended and its result is delivered (at once for a load that was
    // let go). For the end of a session, which cannot wait for the event loop, and for tests.
    void waitForFinished();

    // Workers still at work in this process, loads that were let go among them. While there
    // are any, the process ends without its static destructors, which they may still use.
    static int runningWorkers();

Q_SIGNALS:
    // The work has ended; its outcome is about to be delivered (which may tell the user of a
    // failure), so whatever shows the work in progress goes now.
    void ending();
    void finished(const Quorrel::TOutcome& outcome);

private:
    struct Shared;

    void takeResult();
    void deliver(const TOutcome& outcome);
    // The worker goes on alone; nothing of it reaches this job any more.
    void letGo();

    Kind m_kind;
    QString m_fileName;
    Work m_work;
    Deliver m_deliver;
    std::shared_ptr<Shared> m_shared;
    TOutcome m_outcome;
    bool m_delivered = false;
    // The running worker; it deletes itself once it has ended. Null once let go.
    QThread* m_thread = nullptr;
};

} // namespace Quorrel
