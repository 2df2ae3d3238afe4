// SPDX-License-Identifier: MIT
// Number and text conversions with the user's decimal separator.
#include "Norvale.JSON.Internal.h"

#include "Exceptions.h"

#include <QLocale>

#include <cmath>

namespace Norvale {

QChar decimalSeparator()
{
    const QString separator = QLocale().decimalPoint();
    return separator.isEmpty() ? QChar(u'.') : separator.front();
}

QString withDecimalSeparator(const QString& text)
{
    const QChar separator = decimalSeparator();
    QString result = text;
    for (QChar& c : result) {
        if (c == u'.' || c == u',')
            c = separator;
    }
    return result;
}

std::optional<double> localeToDouble(const QString& text)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> integerFromText(const QString& text, qint64 low, qint64 high)
{
    const QChar separator = decimalSeparator();
    QString t = withDecimalSeparator(text);
    if (t.contains(separator)) {
        while (t.endsWith(u'0'))
            t.chop(1);
        while (t.endsWith(separator))
            t.chop(1);
    }
    if (t.contains(separator))
        return std::nullopt;
    const std::optional<double> value = localeToDouble(t);
    if (!value)
        return std::nullopt;
    const double rounded = std::nearbyint(*value);
    if (rounded < double(low) || rounded > double(high))
        return std::nullopt;
    return qint64(rounded);
}

std::optional<double> floatFromText(const QString& text)
{
    return localeToDouble(withDecimalSeparator(text));
}

qint64 numberToInt64(const TJSONValue& number)
{
    const std::optional<qint64> value = number.toInt64();
    if (!value)
        throw Platform::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(number.text()));
    return *value;
}

Platform::TDateTime unixNumberToLocal(const TJSONValue& number)
{
    const double seconds = std::nearbyint(number.toDouble());
    if (!(std::fabs(seconds) < 9.0e18))
        return Platform::NoDate;
    return Platform::UnixToDateTime(qint64(seconds), false);
}

} // namespace Norvale
