// SPDX-License-Identifier: MIT
#include "Korvex.CommandLine.h"

#include "System.h"

namespace Korvex {

namespace {

enum class TState { WhiteSpace = 0, QuotedParameter = 1, QuotedValue = 2, SwitchName = 3, Parameter = 4 };

QChar upperAscii(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 'a' + 'A') : c;
}

// Leading and trailing blanks and control characters removed.
QString trimmedControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

std::unique_ptr<TCommandLineParser> g_commandLine;
QString g_commandLineText;

} // namespace

TCommandLineParser::TCommandLineParser(const QString& commandLine, TSwitchStyle style)
    : CmdLine(trimmedControls(commandLine))
    , m_style(style)
{
    Parse();
}

std::unique_ptr<TCommandLineParser> TCommandLineParser::Clone() const
{
    return std::make_unique<TCommandLineParser>(*this);
}

std::unique_ptr<TCommandLineParser> TCommandLineParser::Clone(const QVariantList& constructorParms) const
{
    if (constructorParms.size() != 1 && constructorParms.size() != 2)
        throw Platform::EArgumentException(
            QStringLiteral("Constructor of TCommandLineParser expects 1 parameter, not %1").arg(constructorParms.size()));
    if (!constructorParms[0].canConvert<QString>())
        throw Platform::EConvertError(QStringLiteral("The command line of TCommandLineParser is not a text"));
    TSwitchStyle style = HostSwitchStyle;
    if (constructorParms.size() == 2) {
        bool isNumber = false;
        const int value = constructorParms[1].toInt(&isNumber);
        if (!isNumber || (value != int(TSwitchStyle::Windows) && value != int(TSwitchStyle::Posix)))
            throw Platform::EConvertError(QStringLiteral("The switch style of TCommandLineParser is not 0 or 1"));
        style = TSwitchStyle(value);
    }
    auto copy = std::make_unique<TCommandLineParser>(constructorParms[0].toString(), style);
    // As every clone: the new object takes this one's data.
    *copy = *this;
    return copy;
}

void TCommandLineParser::Parse()
{
    const QChar switchChar = m_style == TSwitchStyle::Windows ? QLatin1Char('/') : QLatin1Char('-');
    const QString text = CmdLine + QLatin1Char(' ');
    Parms = QStringList { Platform::ParamStr(0) };
    BooleanSwitches.clear();
    ValueSwitches.clear();
    QString name;
    QString value;
    TState state = TState::WhiteSpace;
    bool dashSkipped = false;

    auto addBooleanSwitch = [&](bool on) {
        if (!name.isEmpty())
            BooleanSwitches.insert(key(name), { name, on });
        name.clear();
        state = TState::WhiteSpace;
    };
    auto addSwitch = [&](const QString& switchName, const QString& switchValue) {
        if (!switchName.isEmpty() && !switchValue.isEmpty())
            ValueSwitches.insert(key(switchName), { switchName, switchValue });
        name.clear();
        value.clear();
        state = TState::WhiteSpace;
    };
    auto addParm = [&](bool forced) {
        if (!name.isEmpty()) {
            addSwitch(name, value);
            return;
        }
        if (forced || !value.isEmpty()) {
            Parms.append(value);
            value.clear();
        }
        state = TState::WhiteSpace;
    };
    auto startValue = [&](QChar c) {
        state = TState::Parameter;
        value = QString(c);
        name.clear();
    };

    for (const QChar c : text) {
        const bool quote = c == QLatin1Char('"');
        switch (state) {
        case TState::WhiteSpace:
            if (c == QLatin1Char(' ')) {
            } else if (c == switchChar) {
                state = TState::SwitchName;
                name.clear();
                value.clear();
                dashSkipped = false;
            } else if (quote) {
                state = TState::QuotedParameter;
                value.clear();
                name.clear();
            } else {
                startValue(c);
            }
            break;
        case TState::QuotedParameter:
        case TState::QuotedValue:
            if (quote)
                state = TState::Parameter;
            else
                value += c;
            break;
        case TState::SwitchName:
            if (c == QLatin1Char(' ')) {
                const QString switchName = name;
                addBooleanSwitch(true);
                addSwitch(switchName, BareSwitch);
            } else if (m_style == TSwitchStyle::Posix && c == QLatin1Char('-') && name.isEmpty()
                && !dashSkipped) {
                // "--name" is "-name".
                dashSkipped = true;
            } else if (m_style == TSwitchStyle::Windows && c == QLatin1Char('/')) {
                addBooleanSwitch(true);
            } else if (c == QLatin1Char('=') || c == QLatin1Char(':') || quote) {
                state = TState::Parameter;
            } else if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
                const QString switchName = name;
                addBooleanSwitch(c == QLatin1Char('+'));
                addSwitch(switchName, QString(c));
            } else {
                name += upperAscii(c);
                if (name.size() == 1 && SingleCharParms.contains(name[0]))
                    state = TState::Parameter;
            }
            break;
        case TState::Parameter:
            if (c == QLatin1Char(' '))
                addParm(true);
            else if (quote)
                state = TState::QuotedValue;
            else
                value += c;
            break;
        }
    }
    // An open quote at the end still gives its text, unless that is only the flushing blank.
    if ((state == TState::QuotedParameter && value != QLatin1String(" ")) || state == TState::QuotedValue)
        addParm(false);
}

int TCommandLineParser::ParamCount() const
{
    return int(Parms.size()) - 1;
}

QString TCommandLineParser::ParamStr(int index, const QString& defaultValue) const
{
    return index >= 0 && index < Parms.size() ? Parms[index] : defaultValue;
}

QString TCommandLineParser::ParamStr(const QString& name, const QString& defaultValue) const
{
    const auto found = ValueSwitches.constFind(key(name));
    return found == ValueSwitches.constEnd() ? defaultValue : found->value;
}

QString TCommandLineParser::ParamStr(
    const QString& name, const QString& defaultValue, const QString& empty) const
{
    const QString value = ParamStr(name, defaultValue);
    return value == BareSwitch ? empty : value;
}

bool TCommandLineParser::Switch(const QString& name, bool defaultValue) const
{
    const auto found = BooleanSwitches.constFind(key(name));
    return found == BooleanSwitches.constEnd() ? defaultValue : found->value;
}

QStringList TCommandLineParser::Switches() const
{
    QStringList names;
    for (const TSwitch<bool>& entry : BooleanSwitches)
        names.append(entry.name);
    return names;
}

QStringList TCommandLineParser::Params() const
{
    QStringList names;
    for (const TSwitch<QString>& entry : ValueSwitches)
        names.append(entry.name);
    return names;
}

void TCommandLineParser::SingleCharParm(char c)
{
    const QChar upper = upperAscii(QLatin1Char(c));
    if (!SingleCharParms.contains(upper))
        SingleCharParms += upper;
    Parse();
}

QString TCommandLineParser::CommandLine() const
{
    QStringList quoted;
    for (int i = 1; i <= ParamCount(); ++i) {
        QString parameter = ParamStr(i);
        parameter.replace(QLatin1String("\""), QLatin1String("\"\""));
        quoted.append(QLatin1Char('"') + parameter + QLatin1Char('"'));
    }
    return quoted.join(QLatin1Char(' '));
}

const TCommandLineParser* CommandLine()
{
    return g_commandLine.get();
}

void InitCommandLine()
{
    // The text of the arguments after the program's own name, built from the arguments
    // themselves: a name with a double quote in its folder (/opt/Bob's "Apps"/quorrel) could
    // not be cut off the whole text again. S keeps the blank that followed the program's name.
    const QString text = Platform::CommandLineText(Platform::ProcessArguments().mid(1));
    g_commandLineText = text.isEmpty() ? text : QLatin1Char(' ') + text;
    g_commandLine = std::make_unique<TCommandLineParser>(text);
}

void DoneCommandLine()
{
    g_commandLine.reset();
    g_commandLineText.clear();
}

const QString& S()
{
    return g_commandLineText;
}

QString ParamStr(const QString& switchName, const QString& defaultValue)
{
    return g_commandLine ? g_commandLine->ParamStr(switchName, defaultValue) : defaultValue;
}

} // namespace Korvex
