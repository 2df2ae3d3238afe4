// Stands in for the system's debugger output.
// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(korvexDebug)

namespace Platform {

// One line of debugger output: debug messages of the logging category korvex, off by default
// (QT_LOGGING_RULES="korvex.debug=true" shows it on stderr).
void OutputDebugStringW(const QString& text);

} // namespace Platform
