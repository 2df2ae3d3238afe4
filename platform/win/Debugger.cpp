// Stands in for the system's test whether a debugger is attached to the process.
// SPDX-License-Identifier: MIT
#include "Debugger.h"

#include <QFile>

namespace Platform {

bool TracerAttached(const QByteArray& statusText)
{
    static const QByteArray key = QByteArrayLiteral("TracerPid:");
    for (const QByteArray& line : statusText.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toLongLong() != 0;
    return false;
}

bool IsDebuggerAttached()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // /proc files report a size of 0: read until the end instead of by size.
    if (!status.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    return TracerAttached(status.readAll());
}

} // namespace Platform
