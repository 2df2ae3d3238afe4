// Stands in for the run-time library's date-time values and their conversions.
// SPDX-License-Identifier: MIT
#include "DateTime.h"

#include "Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace Platform {

namespace {

// Qt's Julian day number of 30 December 1899, the day of value 0.
constexpr qint64 EpochJulianDay = 2415019;

constexpr qint64 FirstDay = -693593; // 0001-01-01
constexpr qint64 LastDay = 2958465; // 9999-12-31

// A moment split the way the value's sign rule asks: whole days towards zero, and the time of
// day in milliseconds, always 0 to MSecsPerDay - 1.
struct Stamp
{
    qint64 days = 0;
    qint64 msecOfDay = 0;
};

bool toStamp(TDateTime value, Stamp& stamp)
{
    // The bound keeps the product far inside qint64 and rejects NaN and infinities.
    if (!(std::fabs(value) < 1e7))
        return false;
    const qint64 msecs = std::llround(value * double(MSecsPerDay));
    const qint64 days = msecs / MSecsPerDay;
    if (days < FirstDay || days > LastDay)
        return false;
    stamp.days = days;
    stamp.msecOfDay = std::llabs(msecs % MSecsPerDay);
    return true;
}

// Milliseconds since 1899-12-30 00:00 on one straight line, so that differences are plain
// subtraction (the value itself runs backwards within a day before that date).
qint64 linearMSecs(const Stamp& stamp)
{
    return stamp.days * MSecsPerDay + stamp.msecOfDay;
}

TDateTime fromDaysAndTime(qint64 days, qint64 msecOfDay)
{
    const double time = double(msecOfDay) / double(MSecsPerDay);
    return days >= 0 ? double(days) + time : double(days) - time;
}

TDateTime fromLinearMSecs(qint64 msecs)
{
    qint64 days = msecs / MSecsPerDay;
    qint64 rest = msecs % MSecsPerDay;
    if (rest < 0) {
        --days;
        rest += MSecsPerDay;
    }
    return fromDaysAndTime(days, rest);
}

QDate stampDate(const Stamp& stamp)
{
    return QDate::fromJulianDay(stamp.days + EpochJulianDay);
}

QTime stampTime(const Stamp& stamp)
{
    return QTime::fromMSecsSinceStartOfDay(int(stamp.msecOfDay));
}

[[noreturn]] void dateEncodeError()
{
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
}

[[noreturn]] void timeEncodeError()
{
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
}

[[noreturn]] void decodeError(TDateTime value)
{
    throw EConvertError(QStringLiteral("Invalid date-time value %1").arg(value, 0, 'g', 17));
}

// A plain UTC moment (time spec UTC rather than a UTC zone object).
QDateTime utcDateTime(const QDate& date, const QTime& time)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(date, time, QTimeZone::UTC);
#else
    return QDateTime(date, time, Qt::UTC);
#endif
}

TDateTime fromQDateAndTime(const QDate& date, const QTime& time)
{
    return fromDaysAndTime(date.toJulianDay() - EpochJulianDay, time.msecsSinceStartOfDay());
}

} // namespace

bool IsLeapYear(int year)
{
    return QDate::isLeapYear(year);
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDate& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    result = double(QDate(year, month, day).toJulianDay() - EpochJulianDay);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TTime& result)
{
    if (hour < 0 || hour >= HoursPerDay || minute < 0 || minute >= MinsPerHour || second < 0
        || second >= SecsPerMin || msec < 0 || msec >= MSecsPerSec)
        return false;
    const qint64 msecs = ((qint64(hour) * MinsPerHour + minute) * SecsPerMin + second) * MSecsPerSec + msec;
    result = double(msecs) / double(MSecsPerDay);
    return true;
}

bool TryEncodeDateTime(
    int year, int month, int day, int hour, int minute, int second, int msec, TDateTime& result)
{
    TDate date = 0;
    TTime time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, msec, time))
        return false;
    result = date >= 0 ? date + time : date - time;
    return true;
}

TDate EncodeDate(int year, int month, int day)
{
    TDate result = 0;
    if (!TryEncodeDate(year, month, day, result))
        dateEncodeError();
    return result;
}

TTime EncodeTime(int hour, int minute, int second, int msec)
{
    TTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        timeEncodeError();
    return result;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        dateEncodeError();
    TTime time = 0;
    if (!TryEncodeTime(hour, minute, second, msec, time))
        timeEncodeError();
    return result >= 0 ? result + time : result - time;
}

bool TryDecodeDate(TDateTime value, int& year, int& month, int& day)
{
    Stamp stamp;
    if (!toStamp(value, stamp))
        return false;
    stampDate(stamp).getDate(&year, &month, &day);
    return true;
}

bool TryDecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    Stamp stamp;
    if (!toStamp(value, stamp))
        return false;
    qint64 rest = stamp.msecOfDay;
    msec = int(rest % MSecsPerSec);
    rest /= MSecsPerSec;
    second = int(rest % SecsPerMin);
    rest /= SecsPerMin;
    minute = int(rest % MinsPerHour);
    hour = int(rest / MinsPerHour);
    return true;
}

bool TryDecodeDateTime(
    TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec)
{
    return TryDecodeDate(value, year, month, day) && TryDecodeTime(value, hour, minute, second, msec);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    if (!TryDecodeDate(value, year, month, day))
        decodeError(value);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    if (!TryDecodeTime(value, hour, minute, second, msec))
        decodeError(value);
}

void DecodeDateTime(
    TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec)
{
    if (!TryDecodeDateTime(value, year, month, day, hour, minute, second, msec))
        decodeError(value);
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    Stamp stamp;
    if (!toStamp(value, stamp))
        return {};
    return QDateTime(stampDate(stamp), stampTime(stamp));
}

QDateTime DateTimeToQDateTimeUTC(TDateTime value)
{
    Stamp stamp;
    if (!toStamp(value, stamp))
        return {};
    return utcDateTime(stampDate(stamp), stampTime(stamp));
}

TDateTime QDateTimeToDateTime(const QDateTime& moment)
{
    if (!moment.isValid())
        return NoDate;
    const QDateTime local = moment.toLocalTime();
    return fromQDateAndTime(local.date(), local.time());
}

TDateTime QDateTimeToDateTimeUTC(const QDateTime& moment)
{
    if (!moment.isValid())
        return NoDate;
    const QDateTime utc = moment.toUTC();
    return fromQDateAndTime(utc.date(), utc.time());
}

QDate DateTimeToQDate(TDateTime value)
{
    Stamp stamp;
    return toStamp(value, stamp) ? stampDate(stamp) : QDate();
}

TDate QDateToDateTime(const QDate& date)
{
    return date.isValid() ? double(date.toJulianDay() - EpochJulianDay) : NoDate;
}

QTime DateTimeToQTime(TDateTime value)
{
    Stamp stamp;
    return toStamp(value, stamp) ? stampTime(stamp) : QTime();
}

TTime QTimeToDateTime(const QTime& time)
{
    return time.isValid() ? double(time.msecsSinceStartOfDay()) / double(MSecsPerDay) : NoDate;
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDate Date()
{
    return std::trunc(Now());
}

TTime Time()
{
    const TDateTime now = Now();
    return now - std::trunc(now);
}

TDateTime NowUTC()
{
    return QDateTimeToDateTimeUTC(QDateTime::currentDateTimeUtc());
}

TDateTime UnixToDateTime(qint64 seconds, bool returnUTC)
{
    // Seconds of 0001-01-01 00:00 and 9999-12-31 23:59:59 UTC; anything beyond has no value.
    constexpr qint64 FirstSecond = -62135596800;
    constexpr qint64 LastSecond = 253402300799;
    if (seconds < FirstSecond || seconds > LastSecond)
        return NoDate;
    if (!returnUTC)
        return QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()));
    return fromLinearMSecs((seconds + qint64(UnixDateDelta) * SecsPerDay) * MSecsPerSec);
}

qint64 DateTimeToUnix(TDateTime value, bool inputIsUTC)
{
    Stamp stamp;
    if (!toStamp(value, stamp))
        decodeError(value);
    qint64 msecs = 0;
    if (inputIsUTC)
        msecs = linearMSecs(stamp) - qint64(UnixDateDelta) * MSecsPerDay;
    else
        msecs = QDateTime(stampDate(stamp), stampTime(stamp)).toMSecsSinceEpoch();
    // Nearest second, halves away from zero.
    const qint64 half = msecs >= 0 ? MSecsPerSec / 2 : -(MSecsPerSec / 2);
    return (msecs + half) / MSecsPerSec;
}

} // namespace Platform
