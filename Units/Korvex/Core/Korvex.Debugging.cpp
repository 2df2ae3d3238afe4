// SPDX-License-Identifier: MIT
// Debug levels, their hooks and the three forms of leveled debug output.
#include "Korvex.Debugging.h"

#include "Korvex.Funcs.h"

namespace Korvex {

const std::array<QString, DebugLevelCount> DebugLevels = {
    QStringLiteral("Undefined"),
    QStringLiteral("None"),
    QStringLiteral("Error"),
    QStringLiteral("Warning"),
    QStringLiteral("Log"),
    QStringLiteral("Info"),
    QStringLiteral("Debug"),
    QStringLiteral("Detail"),
    QStringLiteral("Verbose"),
    QStringLiteral("All"),
    QStringLiteral("Everything"),
};

const std::array<TColor, DebugLevelCount> LevelColors = {
    RGB(0, 0, 0),
    RGB(255, 0, 255),
    RGB(255, 0, 0),
    RGB(255, 192, 203),
    RGB(255, 255, 0),
    RGB(154, 205, 50),
    RGB(192, 220, 192),
    RGB(128, 128, 0),
    RGB(85, 107, 47),
    RGB(255, 255, 255),
    RGB(255, 255, 255),
};

namespace TDebugLevelHelper {

QString ToString(TDebugLevel level)
{
    return level < DebugLevelCount ? DebugLevels[level] : QString();
}

bool Matches(TDebugLevel level, const QString& text)
{
    QString name = text;
    name.remove(QLatin1String("dl"), Qt::CaseSensitive);
    return name.compare(ToString(level), Qt::CaseInsensitive) == 0;
}

} // namespace TDebugLevelHelper

TOutputDebugString2 OutputDebugString2;
TOutputDebugString3 OutputDebugString3;
TOutputDebugString4 OutputDebugString4;
TDebugBackColor DebugBackColor;
TDebugTextColor DebugTextColor;
TDefineDebugLevel DefineDebugLevel;
TIsDebuggerPresent IsDebuggerPresent;

void OutputDebugString(const QString& Msg, TDebugLevel Level)
{
    if (OutputDebugString2) {
        OutputDebugString2(Msg, Level);
        return;
    }
    OutputDebugString(Msg, Level, clDefault);
}

void OutputDebugString(const QString& Msg, TDebugLevel Level, TColor BackColor)
{
    if (OutputDebugString3) {
        OutputDebugString3(Msg, Level, BackColor);
        return;
    }
    OutputDebugString(Msg, Level, BackColor, clDefault);
}

void OutputDebugString(const QString& Msg, TDebugLevel Level, TColor BackColor, TColor TextColor)
{
    if (BackColor == clDefault)
        BackColor = DebugBackColor ? DebugBackColor(Level) : StdDebugBackColor(Level);
    if (TextColor == clDefault)
        TextColor = DebugTextColor ? DebugTextColor(BackColor) : StdDebugTextColor(BackColor);
    if (OutputDebugString4)
        OutputDebugString4(Msg, Level, BackColor, TextColor);
    else
        StdOutputDebugStr(Msg);
}

TColor StdDebugBackColor(TDebugLevel Level)
{
    return Level < DebugLevelCount ? LevelColors[Level] : LevelColors[dlUndefined];
}

namespace {

// Black or white, whichever reads better on the colour: by its perceived brightness
// (ITU-R BT.601 weights).
TColor contrastColor(TColor color)
{
    const int r = int(color & 0xFF);
    const int g = int(color >> 8 & 0xFF);
    const int b = int(color >> 16 & 0xFF);
    return r * 299 + g * 587 + b * 114 >= 128000 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

} // namespace

TColor StdDebugTextColor(TColor BackColor)
{
    switch (BackColor) {
    case RGB(0, 0, 0):
    case RGB(255, 0, 0):
        return RGB(255, 255, 255);
    case RGB(0, 0, 255):
    case RGB(255, 0, 255):
        return RGB(255, 255, 0);
    default:
        return contrastColor(BackColor);
    }
}

bool StdIsDebuggerPresent()
{
    return (DefineDebugLevel ? DefineDebugLevel() : StdDefineDebugLevel()) > dlNone;
}

void InitDebugging()
{
    DebugBackColor = &StdDebugBackColor;
    DebugTextColor = &StdDebugTextColor;
    DefineDebugLevel = &StdDefineDebugLevel;
    IsDebuggerPresent = &StdIsDebuggerPresent;
}

void DoneDebugging()
{
    OutputDebugString2 = nullptr;
    OutputDebugString3 = nullptr;
    OutputDebugString4 = nullptr;
    DebugBackColor = nullptr;
    DebugTextColor = nullptr;
    DefineDebugLevel = nullptr;
    IsDebuggerPresent = nullptr;
    MainFormShown = nullptr;
    ChooseDebugLevel = nullptr;
    ConfirmQuestion = nullptr;
}

} // namespace Korvex
