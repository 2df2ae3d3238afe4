// SPDX-License-Identifier: MIT
// Debug output with a level and colours through replaceable hooks, and the decision whether
// the program is being debugged and at which level.
#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

namespace Korvex {

// A colour as the system's 32-bit value: red in the low byte, then green, then blue.
using TColor = quint32;
// "No colour given" in a colour parameter.
inline constexpr TColor clDefault = 0x1FFFFFFF;

constexpr TColor RGB(quint8 r, quint8 g, quint8 b)
{
    return TColor(r) | TColor(g) << 8 | TColor(b) << 16;
}

enum TDebugLevel : quint8 {
    dlUndefined = 0,
    dlNone = 1,
    dlError = 2,
    dlWarning = 3,
    dlLog = 4,
    dlInfo = 5,
    dlDebug = 6,
    dlDetail = 7,
    dlVerbose = 8,
    dlAll = 9,
    dlEverything = 10
};
inline constexpr int DebugLevelCount = dlEverything + 1;

// The levels' names ("Undefined" ... "Everything") and background colours, by value.
extern const std::array<QString, DebugLevelCount> DebugLevels;
extern const std::array<TColor, DebugLevelCount> LevelColors;

namespace TDebugLevelHelper {
QString ToString(TDebugLevel level);
// True when text, with every "dl" removed (case-sensitive), equals the level's name ignoring
// case: "Error", "error", "dlError" and "dlerror" match dlError; "DLError" does not.
bool Matches(TDebugLevel level, const QString& text);
} // namespace TDebugLevelHelper

// The replaceable hooks. The first three are empty at start; the other four get the Std...
// defaults below when the unit is started (InitDebugging).
using TOutputDebugString2 = std::function<void(const QString& Msg, TDebugLevel Level)>;
using TOutputDebugString3 = std::function<void(const QString& Msg, TDebugLevel Level, TColor BackColor)>;
using TOutputDebugString4
    = std::function<void(const QString& Msg, TDebugLevel Level, TColor BackColor, TColor TextColor)>;
using TDebugBackColor = std::function<TColor(TDebugLevel Level)>;
using TDebugTextColor = std::function<TColor(TColor BackColor)>;
using TDefineDebugLevel = std::function<TDebugLevel()>;
using TIsDebuggerPresent = std::function<bool()>;

extern TOutputDebugString2 OutputDebugString2;
extern TOutputDebugString3 OutputDebugString3;
extern TOutputDebugString4 OutputDebugString4;
extern TDebugBackColor DebugBackColor;
extern TDebugTextColor DebugTextColor;
extern TDefineDebugLevel DefineDebugLevel;
extern TIsDebuggerPresent IsDebuggerPresent;

// A message at a level, with optional colours (clDefault: none given). Each form hands over
// to its hook when one is set; otherwise the colours are completed and, with no
// OutputDebugString4 either, the bare message goes to the debugger output. Nothing is
// filtered by level.
void OutputDebugString(const QString& Msg, TDebugLevel Level);
void OutputDebugString(const QString& Msg, TDebugLevel Level, TColor BackColor);
void OutputDebugString(const QString& Msg, TDebugLevel Level, TColor BackColor, TColor TextColor);

// LevelColors[Level].
TColor StdDebugBackColor(TDebugLevel Level);
// White on black and red, yellow on blue and magenta, else the readable contrast colour.
TColor StdDebugTextColor(TColor BackColor);
// The level of this run; dlUndefined (nothing stored) while the main window is not shown.
TDebugLevel StdDefineDebugLevel();
// DefineDebugLevel() > dlNone.
bool StdIsDebuggerPresent();

// The state of the decision, made at most once per run.
extern TDebugLevel DebugLevel;
extern bool TestedREG;
extern bool TestedParm;
extern bool Asked;
extern bool Debugger;

// Whether the person debugging wants debug behaviour: the store's value "Debug", then the
// switch DEBUG ("+", "-", empty or a level name), then, under a debugger only, one question.
bool TestIfDebuggerIsPresent();

// A Yes/No question titled "Confirm"; true for Yes, and also when it cannot be shown.
bool Confirm(const QString& Question);

// What the decision needs from the user interface. The widget library installs these at
// start-up; without them there is no main window (the level stays undecided), no menu
// (dlNone) and no box (Confirm answers true).
using TMainFormShown = std::function<bool()>;
using TChooseDebugLevel = std::function<TDebugLevel()>;
using TConfirmQuestion = std::function<bool(const QString& Question)>;
extern TMainFormShown MainFormShown;
extern TChooseDebugLevel ChooseDebugLevel;
extern TConfirmQuestion ConfirmQuestion;

// Installs the four default hooks; ends the unit by releasing every hook.
void InitDebugging();
void DoneDebugging();

} // namespace Korvex
