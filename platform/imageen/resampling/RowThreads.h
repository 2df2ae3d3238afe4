// Stands in for the image library's worker threads that share one picture's rows.
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace Platform {

// Runs fn over [0, count) split into chunks of at least `grain` items, on up to `threads`
// threads (0 means one per core); the calling thread takes chunks too and returns when every
// chunk is done. fn(begin, end) must not throw. Chunks are handed out in order, so callers
// can rely on neighbouring items landing in the same chunk.
void RunInParallel(int count, int threads, int grain, const std::function<void(int begin, int end)>& fn);

// The number of threads `threads` stands for: itself when positive, else the core count.
int EffectiveThreads(int threads);

} // namespace Platform
