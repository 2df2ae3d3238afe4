// Stands in for the system's per-thread last error (GetLastError/SetLastError).
// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace Platform {

// The last error of the calling thread, as the atom and message functions leave it: an errno
// value, 0 for none. SysErrorMessage gives its text.
quint32 GetLastError();
void SetLastError(quint32 errorCode);

} // namespace Platform
