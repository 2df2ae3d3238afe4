// SPDX-License-Identifier: MIT
#include "Korvex.DateUtils.h"

namespace Korvex {

namespace TTimeHelper {

quint16 Second(Platform::TTime value)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    Platform::DecodeTime(value, hour, minute, second, msec);
    return quint16(second);
}

quint16 MilliSecond(Platform::TTime value)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    Platform::DecodeTime(value, hour, minute, second, msec);
    return quint16(msec);
}

} // namespace TTimeHelper

namespace TDateTimeHelper {

quint16 Year(Platform::TDateTime value)
{
    int year = 0, month = 0, day = 0;
    Platform::DecodeDate(value, year, month, day);
    return quint16(year);
}

} // namespace TDateTimeHelper

} // namespace Korvex
