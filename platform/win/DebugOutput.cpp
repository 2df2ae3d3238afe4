// Stands in for the system's debugger output.
// SPDX-License-Identifier: MIT
#include "DebugOutput.h"

Q_LOGGING_CATEGORY(korvexDebug, "korvex.debug", QtWarningMsg)

namespace Platform {

void OutputDebugStringW(const QString& text)
{
    qCDebug(korvexDebug).noquote() << text;
}

} // namespace Platform
