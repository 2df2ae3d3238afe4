// Stands in for the system's per-thread last error (GetLastError/SetLastError).
// SPDX-License-Identifier: MIT
#include "LastError.h"

namespace Platform {

namespace {
thread_local quint32 t_lastError = 0;
}

quint32 GetLastError()
{
    return t_lastError;
}

void SetLastError(quint32 errorCode)
{
    t_lastError = errorCode;
}

} // namespace Platform
