// SPDX-License-Identifier: MIT
// One reader and one processor per thread, so that image work on several threads never
// shares them.
#include "Korvex.ImageEn.Funcs.h"

#include <map>
#include <mutex>
#include <unistd.h>

namespace Korvex {

namespace {

template<typename T>
class TPerThread
{
public:
    T& get(bool reAlloc)
    {
        const quint32 thread = quint32(::gettid());
        std::unique_ptr<T> old; // freed after the lock is left
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_objects.find(thread);
        if (found != m_objects.end() && !reAlloc)
            return *found->second;
        if (found != m_objects.end()) {
            old = std::move(found->second);
            m_objects.erase(found);
        }
        return *m_objects.emplace(thread, std::make_unique<T>()).first->second;
    }

private:
    std::mutex m_lock;
    std::map<quint32, std::unique_ptr<T>> m_objects;
};

} // namespace

Platform::TImageEnIO& IO(bool reAlloc)
{
    static TPerThread<Platform::TImageEnIO> readers;
    return readers.get(reAlloc);
}

Platform::TImageEnProc& PROC(bool reAlloc)
{
    static TPerThread<Platform::TImageEnProc> processors;
    return processors.get(reAlloc);
}

} // namespace Korvex
