// Stands in for the image library's worker threads that share one picture's rows.
// SPDX-License-Identifier: MIT
#include "RowThreads.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

namespace Platform {

namespace {

// One private pool whose threads stay alive: a preview on every click must not pay for
// thread creation, and other users of the global pool must not delay it.
QThreadPool& pool()
{
    static QThreadPool instance;
    static const bool configured = [] {
        instance.setExpiryTimeout(-1);
        instance.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return true;
    }();
    Q_UNUSED(configured);
    return instance;
}

// Shared between the caller and its helpers. A helper that starts after every chunk has been
// claimed touches nothing but this block, which it co-owns, so it may outlive the call.
struct Job
{
    const std::function<void(int, int)>* fn = nullptr;
    int count = 0;
    int chunkSize = 1;
    int chunks = 0;
    std::atomic<int> next { 0 };
    std::atomic<int> done { 0 };

    // Claims and runs chunks until none is left.
    void work()
    {
        for (;;) {
            const int chunk = next.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunks)
                return;
            const int begin = chunk * chunkSize;
            (*fn)(begin, std::min(count, begin + chunkSize));
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks)
                done.notify_all();
        }
    }
};

} // namespace

int EffectiveThreads(int threads)
{
    return threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
}

void RunInParallel(int count, int threads, int grain, const std::function<void(int, int)>& fn)
{
    if (count <= 0)
        return;
    grain = std::max(1, grain);
    const int maxByGrain = (count + grain - 1) / grain;
    const int used = std::min(EffectiveThreads(threads), maxByGrain);
    if (used <= 1) {
        fn(0, count);
        return;
    }

    auto job = std::make_shared<Job>();
    job->fn = &fn;
    job->count = count;
    // A few chunks per thread even out rows that cost more than others.
    const int wanted = std::min(maxByGrain, used * 4);
    job->chunkSize = (count + wanted - 1) / wanted;
    job->chunks = (count + job->chunkSize - 1) / job->chunkSize;

    QThreadPool& workers = pool();
    if (workers.maxThreadCount() < used - 1)
        workers.setMaxThreadCount(used - 1);
    for (int i = 1; i < used; ++i)
        workers.start([job] { job->work(); });
    job->work();
    // Chunks claimed by helpers are running now; wait for them only, never for helpers that
    // have not started (they may be queued behind other work and will find nothing to do).
    for (int seen = job->done.load(std::memory_order_acquire); seen != job->chunks;
         seen = job->done.load(std::memory_order_acquire))
        job->done.wait(seen, std::memory_order_acquire);
}

} // namespace Platform
