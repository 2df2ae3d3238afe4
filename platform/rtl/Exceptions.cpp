// Stands in for the run-time library's operating-system error helpers.
// SPDX-License-Identifier: MIT
#include "Exceptions.h"

#include <cerrno>
#include <cstring>

namespace Platform {

QString SysErrorMessage(quint32 errorCode)
{
    char buffer[256] = {};
    // GNU strerror_r returns the text, which may or may not live in buffer.
    const char* text = strerror_r(static_cast<int>(errorCode), buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

void RaiseLastOSError(quint32 errorCode)
{
    throw EOSError(
        QStringLiteral("System Error.  Code: %1.\n%2").arg(errorCode).arg(SysErrorMessage(errorCode)),
        errorCode);
}

void RaiseLastOSError()
{
    RaiseLastOSError(static_cast<quint32>(errno));
}

} // namespace Platform
