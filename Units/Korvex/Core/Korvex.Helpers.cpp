// SPDX-License-Identifier: MIT
// Monitor locks keyed by object address.
#include "Korvex.Helpers.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Korvex::TObjectHelper {

namespace {

struct Monitor
{
    std::thread::id owner;
    int depth = 0;
    int waiters = 0;
    std::condition_variable released;
};

// One table of monitors for the process; an entry lives while someone holds or awaits it.
struct MonitorTable
{
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<Monitor>> monitors;
};

MonitorTable& table()
{
    static MonitorTable instance;
    return instance;
}

bool enter(const void* obj, quint32 timeout)
{
    MonitorTable& t = table();
    std::unique_lock guard(t.mutex);
    std::unique_ptr<Monitor>& slot = t.monitors[obj];
    if (!slot)
        slot = std::make_unique<Monitor>();
    Monitor& monitor = *slot;
    const std::thread::id self = std::this_thread::get_id();
    if (monitor.depth > 0 && monitor.owner == self) {
        ++monitor.depth;
        return true;
    }
    if (monitor.depth > 0 && timeout > 0) {
        const auto isFree = [&monitor] { return monitor.depth == 0; };
        ++monitor.waiters;
        if (timeout == LockWait)
            monitor.released.wait(guard, isFree);
        else
            monitor.released.wait_for(guard, std::chrono::milliseconds(timeout), isFree);
        --monitor.waiters;
    }
    if (monitor.depth == 0) {
        monitor.owner = self;
        monitor.depth = 1;
        return true;
    }
    return false;
}

} // namespace

bool Lock(const void* obj)
{
    return TryLock(obj, LockWait);
}

bool TryLock(const void* obj, quint32 timeout)
{
    return enter(obj, timeout);
}

bool TryLock(const void* obj)
{
    return enter(obj, 0);
}

void Unlock(const void* obj)
{
    MonitorTable& t = table();
    std::lock_guard guard(t.mutex);
    const auto found = t.monitors.find(obj);
    if (found == t.monitors.end() || found->second->depth == 0
        || found->second->owner != std::this_thread::get_id())
        throw EMonitorLockException(QStringLiteral("Object lock not owned"));
    Monitor& monitor = *found->second;
    if (--monitor.depth > 0)
        return;
    if (monitor.waiters > 0)
        monitor.released.notify_one();
    else
        t.monitors.erase(found);
}

} // namespace Korvex::TObjectHelper
