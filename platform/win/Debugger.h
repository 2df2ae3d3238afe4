// Stands in for the system's test whether a debugger is attached to the process.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

namespace Platform {

// A tracer (gdb, strace ...) is attached: "TracerPid" in /proc/self/status is not 0.
bool IsDebuggerAttached();
// The same rule on the text of a status file.
bool TracerAttached(const QByteArray& statusText);

} // namespace Platform
