// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace Platform {

// Maps the pages of a freshly allocated buffer on a thread of its own while the caller fills
// the buffer from its start, so that the filling thread finds its pages present instead of
// taking a fault on every 4-KiB page. The pages are populated as if written, their contents
// left as they are, so the two threads may touch the same page in either order. Small
// buffers, and kernels without MADV_POPULATE_WRITE, are left to fault as they are written.
// Stops and waits for its thread when destroyed.
class TPagePrefault
{
public:
    TPagePrefault(void* data, std::size_t bytes);
    ~TPagePrefault();
    TPagePrefault(const TPagePrefault&) = delete;
    TPagePrefault& operator=(const TPagePrefault&) = delete;

private:
    void populate(char* from, char* to);

    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace Platform
