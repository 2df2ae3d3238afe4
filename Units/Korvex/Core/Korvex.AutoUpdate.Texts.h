// SPDX-License-Identifier: MIT
// The update log's value forms: a value in double quotes, an error code as eight upper-case
// hexadecimal digits with the system's text.
#pragma once

#include "Korvex.SysFuncs.h"

#include <QString>

namespace Korvex::Updater {

inline QString Quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

inline QString HexCode(quint32 code)
{
    return QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
}

inline QString HexError(quint32 code)
{
    return HexCode(code) + QStringLiteral(": ") + ErrorMessage(code);
}

} // namespace Korvex::Updater
