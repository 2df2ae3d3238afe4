// SPDX-License-Identifier: MIT
// Text forms of dates and times, wrapped debug output, plural words, quoting, character
// filtering, safe class tests, small minimum and maximum functions and one-based character access.
#pragma once

#include "DateTime.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringView>

#include <climits>
#include <cstdint>
#include <type_traits>

namespace Korvex {

using Platform::TDate;
using Platform::TDateTime;
using Platform::TTime;

// The executable's file name without folder and extension, read once.
const QString& ProgramName();

// "dd Mmm yyyy" with the locale's abbreviated month name (07 May 2024); empty for no date and for
// values below 1 (before 31 December 1899).
QString DateStr(TDate d);
// "hh:nn", then ":ss" when asked for or when the seconds are not 0, then ".zzz" when the
// milliseconds are asked for. Colons whatever the locale says. Empty for no date.
QString TimeStr(TTime t, bool alwaysIncludeSeconds, bool includeMilliSeconds);
// DateStr of the days (when not 0), a blank and TimeStr of the time of day (when asked for or not
// 0), trimmed. Empty for no date.
QString DateTimeStr(
    TDateTime dt, bool alwaysIncludeTime, bool alwaysIncludeSeconds, bool includeMilliSeconds);

QString Plural(qint64 n, const QString& zero, const QString& one, const QString& many);
// Noun for 1, noun + "s" otherwise.
QString Plural(qint64 n, const QString& noun);
// quote, s with every quote doubled, quote.
QString QuotedStr(const QString& s, QChar quote);
// s with only the characters listed in chars kept, in order. Only characters up to U+00FF can
// be kept: the set is one of 8-bit characters.
QString KeepChars(const QString& s, QStringView chars);

// Whether obj is a plausible object address (not null, not below 0x10000).
bool IsPlausibleObject(const void* obj);
// Whether obj is of class cls or derived from it; false for no object or an implausible address.
bool IsKindOf(const QObject* obj, const QMetaObject& cls);
// The same for any polymorphic class.
template<class T, class U>
bool IsKindOf(const U* obj)
{
    if (!IsPlausibleObject(obj))
        return false;
    if constexpr (std::is_base_of_v<T, U>)
        return true;
    else
        return dynamic_cast<const T*>(obj) != nullptr;
}

// The len bytes at p1 equal those at p2 (a length of 0 or less is equal).
bool EQ(const void* p1, const void* p2, qsizetype len);
// Byte arrays: both empty is equal; one empty or different lengths is not; else byte by byte.
bool EQ(const QByteArray& a, const QByteArray& b);

inline qint32 LMIN(qint32 a, qint32 b)
{
    return a < b ? a : b;
}
inline quint32 WMIN(quint32 a, quint32 b)
{
    return a < b ? a : b;
}
inline quint32 WMAX(quint32 a, quint32 b)
{
    return a > b ? a : b;
}
inline double MIN(double a, double b)
{
    return a < b ? a : b;
}

// The address as upper-case hexadecimal, at least 8 digits (16 on 64-bit for high addresses).
QString PHEX(const void* p);

// Returns i, then adds 1 to it.
inline int PostInc(int& i)
{
    return i++;
}
// The i-th character (from 1). No range check: i must lie inside s.
inline QChar GetChar(const QString& s, int i)
{
    return s.constData()[i - 1];
}
// Sets the i-th character (from 1), making s's text its own first. No range check.
inline void SetChar(QString& s, int i, QChar c)
{
    s.data()[i - 1] = c;
}

// Hands s to Types::OutputDebugString as it is.
void StdOutputDebugStr(const QString& s);
// Writes msg to the debugger output in pieces of at most wrapLen characters, broken after the
// last blank (or at the first line break before it), every line break sent as CR LF.
void OutputDebugString(const QString& msg, int wrapLen = INT_MAX);

} // namespace Korvex
