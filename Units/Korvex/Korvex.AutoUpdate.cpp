// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.h"

#include <QLocale>

namespace Korvex {

long double VersionValue(const QString& text)
{
    QString number = text;
    const qsizetype first = number.indexOf(QLatin1Char('.'));
    if (first >= 0) {
        number = number.left(first + 1) + number.mid(first + 1).remove(QLatin1Char('.'));
        number.replace(first, 1, QLocale().decimalPoint());
    }
    bool ok = false;
    const double value = QLocale().toDouble(number, &ok);
    return ok ? value : 0.0L;
}

} // namespace Korvex
