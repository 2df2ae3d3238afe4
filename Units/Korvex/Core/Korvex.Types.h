// SPDX-License-Identifier: MIT
// Constants and process-wide settings shared by all units of the library.
#pragma once

#include "DebugOutput.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace Korvex {

// A drive letter: U+0040 (no drive) or "A" to "Z".
using TDriveLetter = QChar;

inline const QString CR = QStringLiteral("\r");
inline const QString LF = QStringLiteral("\n");
inline const QString CRLF = QStringLiteral("\r\n");
// The same line break as the two bytes 0D 0A, for files written byte by byte.
inline const QByteArray CRLFBytes = QByteArrayLiteral("\r\n");

// The maker's name, under which every program of the maker keeps its settings.
inline const QString CompanyName = QStringLiteral("Korvex");

// The keypad-Enter counter of the prompt dialogs: above 0 while one of them is showing.
inline qint16 RemapEnterKey = 0;

using TOutputDebugString = void (*)(const QString& text);

namespace Types {
// Where StdOutputDebugStr sends its text: the debugger output. Kept apart from the wrapping
// Korvex::OutputDebugString(Msg, WrapLen) of Korvex.Funcs, which ends here. Tests may point
// it elsewhere; the program never changes it.
inline TOutputDebugString OutputDebugString = &Platform::OutputDebugStringW;
} // namespace Types

} // namespace Korvex
