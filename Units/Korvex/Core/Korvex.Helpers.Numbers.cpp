// SPDX-License-Identifier: MIT
// Number parsers and size arithmetic.
#include "Korvex.Helpers.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace Korvex {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The integer conversion for a signed type of `bits` bits: leading blanks, a sign, decimal
// digits or hexadecimal ones after "$" or "0x", nothing after them. Decimal values must fit
// the signed range; hexadecimal ones may use every bit pattern of the type.
bool parseInteger(QStringView s, int bits, qint64& value)
{
    value = 0;
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == QLatin1Char('0')
        && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i == s.size())
        return false;
    const quint64 limit = base == 16
        ? (bits == 64 ? std::numeric_limits<quint64>::max() : (quint64(1) << bits) - 1)
        : (quint64(1) << (bits - 1)) - (negative ? 0 : 1);
    quint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        const int digit = hexDigit(s[i]);
        if (digit < 0 || digit >= base)
            return false;
        if (magnitude > (limit - quint64(digit)) / quint64(base))
            return false;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    // Hexadecimal patterns wrap into the signed type (0xFFFFFFFF is -1 in 32 bits).
    if (base == 16 && bits == 32)
        magnitude = quint64(qint64(qint32(quint32(magnitude))));
    value = qint64(negative ? quint64(0) - magnitude : magnitude);
    return true;
}

} // namespace

namespace TNativeIntHelper {
bool TryParse(const QString& s, qint32& value)
{
    qint64 parsed = 0;
    const bool ok = parseInteger(s, 32, parsed);
    value = ok ? qint32(parsed) : 0;
    return ok;
}
bool TryParse(qint32& value, const QString& s)
{
    return TryParse(s, value);
}
} // namespace TNativeIntHelper

namespace TInt64Helper {
bool TryParse(const QString& s, qint64& value)
{
    return parseInteger(s, 64, value);
}
} // namespace TInt64Helper

namespace TCardinalHelper2 {
bool TryParse(const QString& s, quint32& value)
{
    qint64 parsed = 0;
    const bool ok = parseInteger(s, 64, parsed) && parsed >= 0 && parsed <= 0xFFFFFFFFLL;
    value = ok ? quint32(parsed) : 0;
    return ok;
}
bool TryParse(quint32& value, const QString& s)
{
    return TryParse(s, value);
}
} // namespace TCardinalHelper2

namespace TExtendedHelper {
bool TryParse(const QString& s, double& value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    const QString separator = locale.decimalPoint();
    QString text = s;
    text.replace(QLatin1Char('.'), separator);
    text.replace(QLatin1Char(','), separator);
    bool ok = false;
    value = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) {
        value = 0;
        return false;
    }
    return true;
}
bool TryParse(double& value, const QString& s)
{
    return TryParse(s, value);
}
} // namespace TExtendedHelper

namespace TSizeHelper {

namespace {

// Rounds to the nearest integer, halves to even; raises for results past 32 bits.
int roundToInt(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        throw Platform::ERangeError(QStringLiteral("Range check error"));
    return int(rounded);
}

} // namespace

void Clear(QSize& size)
{
    size = QSize(0, 0);
}

bool IsEmpty(const QSize& size)
{
    return size.width() < 1 || size.height() < 1;
}

bool IsZero(const QSize& size)
{
    return size.width() == 0 && size.height() == 0;
}

double Scale(const QSize& size, int w, int h)
{
    if (IsEmpty(size))
        return 1;
    const double byHeight = double(h) / size.height();
    if (w == 0)
        return byHeight;
    const double byWidth = double(w) / size.width();
    if (h == 0)
        return byWidth;
    return qMin(byWidth, byHeight);
}

QSize NewSize(const QSize& size, int w, int h, bool allowBigger)
{
    if (size.width() < 0 || size.height() < 0)
        throw Platform::ERangeError(QStringLiteral("Range check error"));
    if (size.width() == 0 || size.height() == 0)
        return size;
    if (!allowBigger) {
        w = qMin(w, size.width());
        h = qMin(h, size.height());
    }
    const double factor = Scale(size, w, h);
    if (factor == 1)
        return size;
    return QSize(roundToInt(size.width() * factor), roundToInt(size.height() * factor));
}

QSize ReSize(const QSize& size, int w, int h, bool allowBigger)
{
    if (IsEmpty(size))
        return w == 0 || h == 0 ? QSize(0, 0) : QSize(w, h);
    if (w == 0 && h == 0)
        return size;
    const double byWidth = w == 0 ? 99999.0 : double(w) / size.width();
    const double byHeight = h == 0 ? 99999.0 : double(h) / size.height();
    const double factor = qMin(byWidth, byHeight);
    if (factor <= 1 || allowBigger)
        return QSize(roundToInt(size.width() * factor), roundToInt(size.height() * factor));
    return size;
}

} // namespace TSizeHelper

} // namespace Korvex
