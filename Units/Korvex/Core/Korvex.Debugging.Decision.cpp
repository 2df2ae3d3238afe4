// SPDX-License-Identifier: MIT
// Whether this run is being debugged, and at which level: decided once, from the settings
// store, the command line and, as the last resort, the person at the keyboard.
#include "Korvex.Debugging.h"

#include "Debugger.h"
#include "Korvex.CommandLine.h"
#include "Korvex.IniFiles.h"

namespace Korvex {

TDebugLevel DebugLevel = dlUndefined;
bool TestedREG = false;
bool TestedParm = false;
bool Asked = false;
bool Debugger = false;

TMainFormShown MainFormShown;
TChooseDebugLevel ChooseDebugLevel;
TConfirmQuestion ConfirmQuestion;

namespace {

// The first level from dlUndefined on whose name matches text.
bool findLevel(const QString& text, TDebugLevel& level)
{
    for (int value = dlUndefined; value <= dlEverything; ++value) {
        if (TDebugLevelHelper::Matches(TDebugLevel(value), text)) {
            level = TDebugLevel(value);
            return true;
        }
    }
    return false;
}

// The value of a switch; absent gives absentValue, a bare switch an empty text.
QString switchValue(const QString& name, const QString& absentValue)
{
    const TCommandLineParser* line = CommandLine();
    return line ? line->ParamStr(name, absentValue, QString()) : absentValue;
}

void testStore()
{
    // The program's store is the registry key of this program (and of RegistryUser).
    const QString missing(QChar(0x0001));
    if (DefaultINI().ReadString(QString(), QStringLiteral("Debug"), missing) == missing)
        return;
    Asked = true;
    Debugger = DefaultINI().ReadBool(QString(), QStringLiteral("Debug"), false);
}

void testCommandLine()
{
    const QString value = switchValue(QStringLiteral("DEBUG"), QStringLiteral("*"));
    if (value == QLatin1String("+") || value == QLatin1String("-")) {
        Asked = true;
        Debugger = value == QLatin1String("+");
    } else if (value.isEmpty()) {
        Asked = true;
        Debugger = true;
    } else if (value != QLatin1String("*")) {
        TDebugLevel level = dlUndefined;
        if (findLevel(value, level)) {
            DebugLevel = level;
            Asked = true;
            Debugger = level > dlNone;
        }
    }
}

} // namespace

bool TestIfDebuggerIsPresent()
{
    if (!TestedREG) {
        TestedREG = true;
        testStore();
    }
    if (!TestedParm) {
        TestedParm = true;
        testCommandLine();
    }
    if (Asked)
        return Debugger;
    Debugger = Platform::IsDebuggerAttached() && Confirm(QStringLiteral("IsDebuggerPresent?"));
    Asked = true;
    return Debugger;
}

TDebugLevel StdDefineDebugLevel()
{
    if (DebugLevel != dlUndefined)
        return DebugLevel;
    if (!MainFormShown || !MainFormShown())
        return dlUndefined;
    TDebugLevel level = dlNone;
    if (Platform::IsDebuggerAttached() && TestIfDebuggerIsPresent()) {
        // The command line may have named the level already.
        if (DebugLevel != dlUndefined)
            return DebugLevel;
        const QString named = switchValue(QStringLiteral("DEBUGLEVEL"), QString());
        if (named.isEmpty() || !findLevel(named, level))
            level = ChooseDebugLevel ? ChooseDebugLevel() : dlNone;
    }
    DebugLevel = level;
    return level;
}

bool Confirm(const QString& Question)
{
    return ConfirmQuestion ? ConfirmQuestion(Question) : true;
}

} // namespace Korvex
