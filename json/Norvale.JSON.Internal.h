// SPDX-License-Identifier: MIT
// Conversions shared by the files of Norvale.JSON; not part of its interface.
#pragma once

#include "Norvale.JSON.Value.h"

#include "DateTime.h"

#include <QString>

#include <optional>

namespace Norvale {

// The user's decimal separator (the default QLocale's).
QChar decimalSeparator();
// Every "." and "," as the user's decimal separator.
QString withDecimalSeparator(const QString& text);
// A double from text in the user's number settings, without thousands separators.
std::optional<double> localeToDouble(const QString& text);
// Text to an integer in low..high: "12", "12.0" and "12,00" read as 12; "12.5" does not read.
std::optional<qint64> integerFromText(const QString& text, qint64 low, qint64 high);
// Text to a double, with "." or "," as its decimal separator.
std::optional<double> floatFromText(const QString& text);
// A number's 64-bit integer value; raises Platform::EConvertError when it has none.
qint64 numberToInt64(const TJSONValue& number);
// A number as Unix seconds (rounded, halves to even) in local time; NaN when out of range.
Platform::TDateTime unixNumberToLocal(const TJSONValue& number);

} // namespace Norvale
