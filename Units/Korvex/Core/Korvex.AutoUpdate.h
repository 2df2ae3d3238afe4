// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

namespace Korvex {

// A number that orders dotted version texts: every "." but the first is removed and the
// rest is read as a decimal number in the user's locale, so "1.0.3.0" gives 1.03.
// A text that does not read gives 0.
long double VersionValue(const QString& text);

} // namespace Korvex

namespace Korvex {

// Whether the update log is written: 0xFF until decided (from the environment variable
// "Logging" on the first log entry), then 0 (off) or 1 (on). The main window's "Auto-Update
// Logging" command sets it directly.
extern quint8 Logging;

// True when the maker's marker folder exists (developers' machines keep their update logs);
// decided once per run.
bool KRH();

} // namespace Korvex
