// SPDX-License-Identifier: MIT
// Extension operations on date-time values, where not-a-number stands for no date.
#pragma once

#include "DateTime.h"

#include <cmath>

namespace Korvex {

namespace TDateHelper {
inline bool IsNull(Platform::TDate value)
{
    return std::isnan(value);
}
} // namespace TDateHelper

namespace TTimeHelper {
inline bool IsNull(Platform::TTime value)
{
    return std::isnan(value);
}
// Second of the minute and millisecond of the second. Raise EConvertError for no date.
quint16 Second(Platform::TTime value);
quint16 MilliSecond(Platform::TTime value);
} // namespace TTimeHelper

namespace TDateTimeHelper {
inline bool IsNull(Platform::TDateTime value)
{
    return std::isnan(value);
}
// The whole days (towards zero) and the fraction; no date for no date.
inline Platform::TDate Date(Platform::TDateTime value)
{
    return std::trunc(value);
}
inline Platform::TTime Time(Platform::TDateTime value)
{
    return value - std::trunc(value);
}
// The calendar year (1899 for the value 0). Raises EConvertError for no date.
quint16 Year(Platform::TDateTime value);
} // namespace TDateTimeHelper

} // namespace Korvex
