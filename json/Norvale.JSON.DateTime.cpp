// SPDX-License-Identifier: MIT
// Date-time text forms of Norvale.JSON: the ISO 8601 writer and reader, the tolerant time-stamp
// reader, the element date-time reader, and Base64.
#include "Norvale.JSON.h"

#include <QDateTime>

#include <cmath>

namespace Norvale {

QChar MinusChar = QChar(0x2212);
const QString MonthNames = QStringLiteral("JanFebMarAprMayJunJulAugSepOctNovDec");
const QString WeekNames = QStringLiteral("MonTueWedThuFriSatSun");

namespace {

// The system's local time, as the platform's date-time conversions read it.
class TTimeZoneLocal : public TTimeZone
{
public:
    QString ID() const override { return QStringLiteral("Local"); }
    QString DisplayName() const override
    {
        return QTimeZone::systemTimeZone().displayName(QTimeZone::StandardTime);
    }
    int GetUtcOffset(TDateTime Value) const override
    {
        return Platform::DateTimeToQDateTime(Value).offsetFromUtc();
    }
    TDateTime ToLocalTime(TDateTime UTC) const override
    {
        return Platform::QDateTimeToDateTime(Platform::DateTimeToQDateTimeUTC(UTC).toLocalTime());
    }
};

TDateTime fromWallClock(const QDateTime& moment)
{
    return Platform::QDateToDateTime(moment.date()) + Platform::QTimeToDateTime(moment.time());
}

TDateTime localToUTC(TDateTime local)
{
    return local - double(TTimeZone::Local()->GetUtcOffset(local)) / Platform::SecsPerDay;
}

} // namespace

const TTimeZone* TTimeZone::UTC()
{
    static const TTimeZoneUTC zone;
    return &zone;
}

const TTimeZone* TTimeZone::Local()
{
    static const TTimeZoneLocal zone;
    return &zone;
}

int TTimeZoneQt::GetUtcOffset(TDateTime Value) const
{
    const QDateTime moment(Platform::DateTimeToQDate(Value), Platform::DateTimeToQTime(Value), m_zone);
    return moment.offsetFromUtc();
}

TDateTime TTimeZoneQt::ToLocalTime(TDateTime UTC) const
{
    return fromWallClock(Platform::DateTimeToQDateTimeUTC(UTC).toTimeZone(m_zone));
}

QString ISO8601(TDateTime Value, const TTimeZone* InputTZ, const TTimeZone* OutputTZ, bool UseZULU,
    bool InclDate, bool InclTime)
{
    if (InputTZ->ID() != OutputTZ->ID()) {
        const double offsetMs = double(InputTZ->GetUtcOffset(Value)) * Platform::MSecsPerSec;
        Value = OutputTZ->ToLocalTime(Value - offsetMs / double(Platform::MSecsPerDay));
    }
    int year, month, day, hour, minute, second, msec;
    Platform::DecodeDateTime(Value, year, month, day, hour, minute, second, msec);
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    const int offsetMinutes = OutputTZ->GetUtcOffset(Value) / Platform::SecsPerMin;
    if (offsetMinutes == 0 && UseZULU) {
        text += u'Z';
    } else {
        const int absolute = std::abs(offsetMinutes);
        text += offsetMinutes < 0 ? MinusChar : QChar(u'+');
        text += QString::asprintf("%02d:%02d", absolute / 60, absolute % 60);
    }
    if (!(InclDate && InclTime)) {
        const qsizetype t = text.indexOf(u'T');
        text = InclDate ? text.left(t) : text.mid(t + 1);
    }
    return text;
}

QString ISO8601(TDateTime Value, bool IsUTC, bool Spare, bool UseZULU, bool InclDate, bool InclTime)
{
    Q_UNUSED(Spare);
    const TTimeZone* zone = IsUTC ? TTimeZone::UTC() : TTimeZone::Local();
    return ISO8601(Value, zone, zone, UseZULU, InclDate, InclTime);
}

namespace {

// A cursor over ISO 8601 text.
struct IsoReader
{
    const QString& text;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    QChar peek() const { return atEnd() ? QChar() : text[pos]; }
    bool take(QChar c)
    {
        if (peek() != c)
            return false;
        ++pos;
        return true;
    }
    bool digits(int count, int& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (atEnd() || !text[pos].isDigit() || text[pos].unicode() > '9')
                return false;
            value = value * 10 + (text[pos].unicode() - '0');
            ++pos;
        }
        return true;
    }
    bool isDigitHere() const { return !atEnd() && text[pos].unicode() >= '0' && text[pos].unicode() <= '9'; }
};

} // namespace

bool TryISO8601ToDateExt(const QString& Text, TDateTime& Value, TISO8601ToDateOptionSet Options)
{
    Value = 0;
    IsoReader r { Text };
    int year, month, day;
    if (!r.digits(4, year))
        return false;
    const bool extended = r.take(u'-');
    if (!r.digits(2, month) || (extended && !r.take(u'-')) || !r.digits(2, day))
        return false;
    int hour = 0, minute = 0, second = 0;
    double fraction = 0;
    bool hasZone = false;
    int offsetSeconds = 0;
    if (!r.atEnd()) {
        if (!r.take(u'T') && !r.take(u't') && !r.take(u' '))
            return false;
        if (!r.digits(2, hour))
            return false;
        const bool colon = r.take(u':');
        if (!r.digits(2, minute))
            return false;
        if ((colon && r.take(u':')) || (!colon && r.isDigitHere())) {
            if (!r.digits(2, second))
                return false;
            if (r.peek() == u'.' || r.peek() == u',') {
                ++r.pos;
                if (!r.isDigitHere())
                    return false;
                double scale = 0.1;
                while (r.isDigitHere()) {
                    fraction += scale * (r.text[r.pos].unicode() - '0');
                    scale /= 10;
                    ++r.pos;
                }
            }
        }
        if (r.take(u'Z') || r.take(u'z')) {
            hasZone = true;
        } else if (r.peek() == u'+' || r.peek() == u'-' || r.peek() == MinusChar) {
            const bool negative = r.peek() != u'+';
            ++r.pos;
            int offH = 0, offM = 0;
            if (!r.digits(2, offH))
                return false;
            if (r.take(u':')) {
                if (!r.digits(2, offM))
                    return false;
            } else if (r.isDigitHere() && !r.digits(2, offM)) {
                return false;
            }
            if (offH > 23 || offM > 59)
                return false;
            hasZone = true;
            offsetSeconds = (offH * 60 + offM) * 60 * (negative ? -1 : 1);
        }
        if (!r.atEnd())
            return false;
    }
    TDate date = 0;
    if (!Platform::TryEncodeDate(year, month, day, date))
        return false;
    const bool endOfDay = hour == 24 && minute == 0 && second == 0 && fraction == 0;
    if ((hour > 23 && !endOfDay) || minute > 59 || second > 59)
        return false;
    const double seconds = hour * 3600.0 + minute * 60.0 + second + fraction;
    const TDateTime wallClock = date + seconds / Platform::SecsPerDay;
    const bool returnUTC = Options.testFlag(ioReturnUTC);
    if (hasZone || Options.testFlag(ioNoTZIsUTC)) {
        const TDateTime utc = wallClock - double(offsetSeconds) / Platform::SecsPerDay;
        Value = returnUTC ? utc : TTimeZone::Local()->ToLocalTime(utc);
    } else {
        Value = returnUTC ? localToUTC(wallClock) : wallClock;
    }
    return !std::isnan(Value);
}

bool TryISO8601ToDate(const QString& Text, TDateTime& Value, bool ReturnUTC)
{
    return TryISO8601ToDateExt(Text, Value, ISO8601ToDateOptions[ReturnUTC ? 1 : 0]);
}

namespace {

bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

// An unsigned decimal field of the short forms: digits only.
bool field(QStringView text, int& value)
{
    if (!allDigits(text) || text.size() > 9)
        return false;
    value = text.toInt();
    return true;
}

bool isDecimalInt64(const QString& text, qint64& value)
{
    QStringView digits(text);
    if (digits.startsWith(u'-') || digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (!allDigits(digits))
        return false;
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok;
}

bool timeOfDay(QStringView h, QStringView n, QStringView s, TTime& value)
{
    int hour, minute, second = 0;
    if (!field(h, hour) || !field(n, minute) || (!s.isNull() && !field(s, second)))
        return false;
    return Platform::TryEncodeTime(hour, minute, second, 0, value);
}

} // namespace

bool TryGetTimeStamp(const QString& Text, TDateTime& Value)
{
    Value = 0;
    const qsizetype length = Text.size();
    if (length <= 4)
        return false;
    const QStringView t(Text);
    // Eight digits are a date, which the Unix-time reading would otherwise take.
    if (length == 8 && allDigits(t)) {
        int year = 0, month = 0, day = 0;
        field(t.mid(0, 4), year);
        field(t.mid(4, 2), month);
        field(t.mid(6, 2), day);
        return Platform::TryEncodeDate(year, month, day, Value);
    }
    qint64 seconds = 0;
    if (isDecimalInt64(Text, seconds)) {
        Value = Platform::UnixToDateTime(seconds, false);
        if (std::isnan(Value)) {
            Value = 0;
            return false;
        }
        return true;
    }
    const auto at = [&t](qsizetype position) { return t[position - 1]; };
    if (length == 5 && at(3) == u':')
        return timeOfDay(t.mid(0, 2), t.mid(3, 2), QStringView(), Value);
    if (length == 8 && at(3) == u':' && at(6) == u':')
        return timeOfDay(t.mid(0, 2), t.mid(3, 2), t.mid(6, 2), Value);
    if ((length == 16 || (length == 19 && at(17) == u':')) && at(3) == u'-' && at(6) == u'-' && at(11) == u' '
        && at(14) == u':') {
        int day, month, year;
        TDate date = 0;
        TTime time = 0;
        if (!field(t.mid(0, 2), day) || !field(t.mid(3, 2), month) || !field(t.mid(6, 4), year)
            || !Platform::TryEncodeDate(year, month, day, date)
            || !timeOfDay(t.mid(11, 2), t.mid(14, 2), length == 19 ? t.mid(17, 2) : QStringView(), time))
            return false;
        Value = date + time;
        return true;
    }
    return TryISO8601ToDate(Text, Value, false);
}

namespace {

// Index 0.. of the three-letter name text begins with (case-insensitive), or -1.
int nameIndex(const QString& names, QStringView text)
{
    if (text.size() < 3)
        return -1;
    for (int i = 0; i < names.size() / 3; ++i) {
        if (text.left(3).compare(QStringView(names).mid(i * 3, 3), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The field before the first of the delimiters; rest is what follows that delimiter.
bool cut(QStringView& rest, QStringView delimiters, QStringView& before)
{
    qsizetype i = 0;
    while (i < rest.size() && !delimiters.contains(rest[i]))
        ++i;
    if (i == rest.size())
        return false;
    before = rest.left(i);
    rest = rest.mid(i + 1);
    return true;
}

QStringView trimmedStart(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

TDateTime ReadElementDateTime(const QString& Text)
{
    TDateTime value = 0;
    if (TryISO8601ToDate(Text, value, false))
        return value;
    QStringView rest(Text);
    if (nameIndex(WeekNames, rest) >= 0)
        rest = trimmedStart(rest.mid(3));
    QStringView dayText, monthText, yearText, hourText, minuteText;
    if (!cut(rest, u". ", dayText))
        return 0;
    rest = trimmedStart(rest);
    if (!cut(rest, u" ", monthText))
        return 0;
    const int month = nameIndex(MonthNames, monthText) + 1;
    if (!cut(rest, u", ", yearText))
        return 0;
    rest = trimmedStart(rest);
    if (!cut(rest, u":", hourText) || !cut(rest, u":", minuteText))
        return 0;
    int day, year, hour, minute, second;
    if (month < 1 || !field(dayText, day) || !field(yearText, year) || !field(hourText, hour)
        || !field(minuteText, minute) || !field(rest, second))
        return 0;
    if (!Platform::TryEncodeDateTime(year, month, day, hour, minute, second, 0, value))
        return 0;
    return value;
}

QString MIME(const void* Input, qsizetype Size)
{
    if (!Input || Size <= 0)
        return QString();
    return QString::fromLatin1(QByteArray::fromRawData(static_cast<const char*>(Input), Size).toBase64());
}

QByteArray DeMIME(const QString& Input)
{
    return QByteArray::fromBase64(Input.toLatin1());
}

} // namespace Norvale
