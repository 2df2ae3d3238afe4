// SPDX-License-Identifier: MIT
#include "Korvex.Funcs.h"

#include "Korvex.Types.h"
#include "System.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <cstring>

namespace Korvex {

const QString& ProgramName()
{
    static const QString name = QFileInfo(Platform::ParamStr(0)).completeBaseName();
    return name;
}

QString DateStr(TDate d)
{
    if (Platform::IsNoDate(d) || !(d >= 1))
        return QString();
    int year = 0, month = 0, day = 0;
    if (!Platform::TryDecodeDate(std::trunc(d), year, month, day))
        return QString();
    QString text = QStringLiteral("%1 %2 %3")
                       .arg(day, 2, 10, QLatin1Char('0'))
                       .arg(QLocale().monthName(month, QLocale::ShortFormat))
                       .arg(year, 4, 10, QLatin1Char('0'));
    if (text.size() > 3)
        text[3] = text[3].toUpper();
    return text;
}

QString TimeStr(TTime t, bool alwaysIncludeSeconds, bool includeMilliSeconds)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (Platform::IsNoDate(t) || !Platform::TryDecodeTime(t, hour, minute, second, msec))
        return QString();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString text = two(hour) + QLatin1Char(':') + two(minute);
    if (alwaysIncludeSeconds || second != 0 || (includeMilliSeconds && msec != 0)) {
        text += QLatin1Char(':') + two(second);
        if (includeMilliSeconds)
            text += QStringLiteral(".%1").arg(msec, 3, 10, QLatin1Char('0'));
    }
    return text;
}

QString DateTimeStr(TDateTime dt, bool alwaysIncludeTime, bool alwaysIncludeSeconds, bool includeMilliSeconds)
{
    if (Platform::IsNoDate(dt))
        return QString();
    double days = std::trunc(dt);
    double timeOfDay = dt - days;
    // A time of day that rounds to the next midnight belongs to the next day, so that the date
    // and the time come from one moment.
    if (dt >= 0 && std::llround(timeOfDay * Platform::MSecsPerDay) >= Platform::MSecsPerDay) {
        days += 1;
        timeOfDay = 0;
    }
    QString text = days != 0 ? DateStr(days) : QString();
    if (alwaysIncludeTime || timeOfDay != 0)
        text += QLatin1Char(' ') + TimeStr(timeOfDay, alwaysIncludeSeconds, includeMilliSeconds);
    return text.trimmed();
}

QString Plural(qint64 n, const QString& zero, const QString& one, const QString& many)
{
    if (n == 0)
        return zero;
    return n == 1 ? one : many;
}

QString Plural(qint64 n, const QString& noun)
{
    const QString nouns = noun + QLatin1Char('s');
    return Plural(n, nouns, noun, nouns);
}

QString QuotedStr(const QString& s, QChar quote)
{
    QString text = s;
    text.replace(quote, QString(2, quote));
    return quote + text + quote;
}

QString KeepChars(const QString& s, QStringView chars)
{
    bool keep[256] = {};
    for (const QChar c : chars)
        if (c.unicode() <= 0xFF)
            keep[c.unicode()] = true;
    QString text;
    text.reserve(s.size());
    for (const QChar c : s)
        if (c.unicode() <= 0xFF && keep[c.unicode()])
            text += c;
    return text;
}

bool IsPlausibleObject(const void* obj)
{
    return reinterpret_cast<quintptr>(obj) >= 0x10000;
}

bool IsKindOf(const QObject* obj, const QMetaObject& cls)
{
    return IsPlausibleObject(obj) && obj->metaObject()->inherits(&cls);
}

bool EQ(const void* p1, const void* p2, qsizetype len)
{
    return len <= 0 || std::memcmp(p1, p2, size_t(len)) == 0;
}

bool EQ(const QByteArray& a, const QByteArray& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return a.size() == b.size() && EQ(a.constData(), b.constData(), a.size());
}

QString PHEX(const void* p)
{
    return QStringLiteral("%1").arg(reinterpret_cast<quintptr>(p), 8, 16, QLatin1Char('0')).toUpper();
}

void StdOutputDebugStr(const QString& s)
{
    Types::OutputDebugString(s);
}

namespace {

QString withCrLf(QString text)
{
    return text.replace(CR, CRLF);
}

QString trimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.left(end);
}

} // namespace

void OutputDebugString(const QString& msg, int wrapLen)
{
    // A piece must hold at least one character, or the loop below would never end.
    const qsizetype wrap = qMax(wrapLen, 1);
    QString rest = msg;
    rest.replace(CRLF, CR);
    rest.replace(LF, CR);
    while (rest.size() > wrap) {
        // Positions counted from 1, as the cut takes the first `cut` characters.
        qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), wrap - 1) + 1;
        const qsizetype firstCr = rest.indexOf(CR) + 1;
        if (firstCr > 0 && firstCr < cut)
            cut = firstCr;
        if (cut == 0)
            cut = wrap;
        StdOutputDebugStr(withCrLf(trimRight(rest.left(cut))));
        rest.remove(0, cut);
    }
    StdOutputDebugStr(withCrLf(rest));
}

} // namespace Korvex
