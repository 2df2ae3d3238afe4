// Stands in for the run-time library's date-time values and their conversions.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

class QDate;
class QDateTime;
class QTime;

namespace Platform {

// A moment as days since 30 December 1899 00:00, the time of day in the fraction.
// Before that day the value is negative: its whole part counts the days back while its
// fraction, taken as absolute, is still the time of day (-1.25 is 29 December 1899 06:00).
// A date has no fraction, a time no whole part; all three share the representation.
using TDateTime = double;
using TDate = double;
using TTime = double;

inline constexpr int HoursPerDay = 24;
inline constexpr int MinsPerHour = 60;
inline constexpr int SecsPerMin = 60;
inline constexpr int MSecsPerSec = 1000;
inline constexpr int MinsPerDay = HoursPerDay * MinsPerHour;
inline constexpr int SecsPerHour = MinsPerHour * SecsPerMin;
inline constexpr int SecsPerDay = MinsPerDay * SecsPerMin;
inline constexpr qint64 MSecsPerDay = qint64(SecsPerDay) * MSecsPerSec;

// Days from 1 January 0001 (day 1) to 30 December 1899, and from 30 December 1899 to
// 1 January 1970 (the Unix epoch).
inline constexpr int DateDelta = 693594;
inline constexpr int UnixDateDelta = 25569;

// The first and last moments that the encoders and decoders accept: 0001-01-01 00:00 and
// 9999-12-31 23:59:59.999.
inline constexpr TDateTime MinDateTime = -693593.0;
inline constexpr TDateTime MaxDateTime = 2958465.99999999;

// "No date": the value stands for an absent date.
inline constexpr TDateTime NoDate = std::numeric_limits<double>::quiet_NaN();
inline bool IsNoDate(TDateTime value)
{
    return std::isnan(value);
}

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Encoding: years 1 to 9999, months 1 to 12, the days the month has; hours 0 to 23,
// minutes and seconds 0 to 59, milliseconds 0 to 999. The Try forms answer false for
// anything else; the others raise EConvertError.
bool TryEncodeDate(int year, int month, int day, TDate& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TTime& result);
bool TryEncodeDateTime(
    int year, int month, int day, int hour, int minute, int second, int msec, TDateTime& result);
TDate EncodeDate(int year, int month, int day);
TTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

// Decoding rounds to the nearest millisecond first, so 23:59:59.9996 is the next day's
// midnight. No date, infinities and moments outside MinDateTime..MaxDateTime cannot be
// decoded: the Try forms answer false, the others raise EConvertError.
bool TryDecodeDate(TDateTime value, int& year, int& month, int& day);
bool TryDecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
bool TryDecodeDateTime(
    TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
void DecodeDateTime(
    TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec);

// Conversions to and from Qt's types. A value goes to an invalid QDate, QTime or QDateTime
// when it cannot be decoded; an invalid Qt value comes back as NoDate.
// The plain QDateTime forms read and write the value as local wall-clock time, the UTC forms
// as coordinated universal time. A local time that does not exist (skipped by a
// daylight-saving change) is moved as Qt moves it.
QDateTime DateTimeToQDateTime(TDateTime value);
QDateTime DateTimeToQDateTimeUTC(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime& moment);
TDateTime QDateTimeToDateTimeUTC(const QDateTime& moment);
QDate DateTimeToQDate(TDateTime value);
TDate QDateToDateTime(const QDate& date);
QTime DateTimeToQTime(TDateTime value);
TTime QTimeToDateTime(const QTime& time);

// The current local moment, its date, its time of day; the current moment in UTC.
TDateTime Now();
TDate Date();
TTime Time();
TDateTime NowUTC();

// Unix time (seconds since 1970-01-01 00:00 UTC). UnixToDateTime gives the UTC value, or the
// local one when returnUTC is false, and NoDate for seconds outside the years 1 to 9999 UTC
// (outside input such as a JSON number may hold anything); DateTimeToUnix takes the value as UTC or as local
// time and rounds to the nearest second. DateTimeToUnix raises EConvertError for a value that cannot be
// decoded.
TDateTime UnixToDateTime(qint64 seconds, bool returnUTC = true);
qint64 DateTimeToUnix(TDateTime value, bool inputIsUTC = true);

} // namespace Platform
