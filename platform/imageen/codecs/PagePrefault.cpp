// SPDX-License-Identifier: MIT
#include "PagePrefault.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace Platform {

namespace {

// Below this, starting a thread costs about what the faults do.
constexpr std::size_t kSmallest = std::size_t(4) << 20;
// Populated a step at a time, so that a stop is seen within a fraction of a millisecond.
constexpr std::size_t kStep = std::size_t(1) << 20;

} // namespace

TPagePrefault::TPagePrefault(void* data, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (bytes < kSmallest)
        return;
    // Only the whole pages inside the buffer: those at its ends may hold other allocations.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (begin + page - 1) / page * page;
    const std::uintptr_t to = (begin + bytes) / page * page;
    if (from >= to)
        return;
    try {
        m_thread = std::thread(
            &TPagePrefault::populate, this, reinterpret_cast<char*>(from), reinterpret_cast<char*>(to));
    } catch (const std::system_error&) {
        // No thread to spare: the writer takes its own faults.
    }
#else
    static_cast<void>(data);
    static_cast<void>(bytes);
#endif
}

TPagePrefault::~TPagePrefault()
{
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
}

void TPagePrefault::populate(char* from, char* to)
{
#ifdef MADV_POPULATE_WRITE
    for (char* at = from; at < to && !m_stop.load(std::memory_order_relaxed); at += kStep) {
        const std::size_t length = std::min(std::size_t(to - at), kStep);
        // Fails on kernels before 5.14: the writer then takes its own faults, as without this.
        if (madvise(at, length, MADV_POPULATE_WRITE) != 0)
            return;
    }
#else
    static_cast<void>(from);
    static_cast<void>(to);
#endif
}

} // namespace Platform
