// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace Korvex {

// A number that orders dotted version texts: every "." but the first is removed and the
// rest is read as a decimal number in the user's locale, so "1.0.3.0" gives 1.03.
// A text that does not read gives 0.
long double VersionValue(const QString& text);

} // namespace Korvex
