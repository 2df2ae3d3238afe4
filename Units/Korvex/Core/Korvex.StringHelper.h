// SPDX-License-Identifier: MIT
// Extension operations on plain strings.
#pragma once

#include <QString>

namespace Korvex::TStrHelper {

// No characters at all (blanks count).
inline bool IsEmpty(const QString& s)
{
    return s.isEmpty();
}
// True for an empty value; otherwise whether s ends with it.
inline bool EndsWith(const QString& s, const QString& value, bool ignoreCase = false)
{
    return value.isEmpty() || s.endsWith(value, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

} // namespace Korvex::TStrHelper
