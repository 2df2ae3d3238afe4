// Stands in for the system's debugger output.
// SPDX-License-Identifier: MIT
#include "DebugOutput.h"

// Category "korvex", messages of type debug: the rule korvex.debug=true switches them on
// (Qt reads a trailing ".debug" of a rule as the message type).
Q_LOGGING_CATEGORY(korvexDebug, "korvex", QtInfoMsg)

namespace Platform {

void OutputDebugStringW(const QString& text)
{
    qCDebug(korvexDebug).noquote() << text;
}

} // namespace Platform
