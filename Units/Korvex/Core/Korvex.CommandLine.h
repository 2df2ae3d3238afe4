// SPDX-License-Identifier: MIT
#pragma once

#include "Korvex.Helpers.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

namespace Korvex {

// Which character opens a switch. In Windows style it is "/"; in POSIX style, where absolute
// paths begin with "/", it is "-" ("--name" and "-name" are one switch) and "/" is ordinary.
enum class TSwitchStyle { Windows, Posix };
constexpr TSwitchStyle HostSwitchStyle = TSwitchStyle::Posix;

// The value a switch given without value or flag carries.
inline const QString BareSwitch = QString(QChar(0x0001));

// Splits a command-line text into positional parameters and switches. Switch names are kept
// in upper case and looked up without regard to case; element 0 of the parameters is always
// the running executable's full path.
class TCommandLineParser : public TObjectOperations<TCommandLineParser>
{
public:
    explicit TCommandLineParser(const QString& commandLine, TSwitchStyle style = HostSwitchStyle);

    // A parser with this one's data; the caller owns it.
    std::unique_ptr<TCommandLineParser> Clone() const;
    // The same, the new parser first made from constructorParms (the text, and optionally the
    // switch style as its number); EArgumentException "Constructor of TCommandLineParser
    // expects 1 parameter, not N" for another count, EConvertError when they do not convert.
    std::unique_ptr<TCommandLineParser> Clone(const QVariantList& constructorParms) const;

    // Upper-case letters that are single-character switches taking a directly attached value.
    QString SingleCharParms;
    // The parsed text, trimmed.
    QString CmdLine;

    int ParamCount() const;
    QString ParamStr(int index, const QString& defaultValue = QString()) const;
    QString ParamStr(const QString& name, const QString& defaultValue) const;
    QString ParamStr(const QString& name, const QString& defaultValue, const QString& empty) const;
    QString GetIndexParm(int index) const { return ParamStr(index); }
    QString GetNameParm(const QString& name) const { return ParamStr(name, QString()); }
    bool Switch(const QString& name, bool defaultValue = false) const;
    // The names of the on/off switches and of the switches with values, in upper case.
    QStringList Switches() const;
    QStringList Params() const;
    // Declares c a single-character switch and parses the text again.
    void SingleCharParm(char c);
    // The positional parameters 1..ParamCount, each in double quotes (inner ones doubled).
    QString CommandLine() const;

private:
    void Parse();

    // Switch names are compared without regard to case (the whole of Unicode), and listed as
    // they were recorded ("a" to "z" in upper case).
    template<class T>
    struct TSwitch
    {
        QString name;
        T value;
    };
    static QString key(const QString& name) { return name.toUpper(); }

    TSwitchStyle m_style;
    QHash<QString, TSwitch<bool>> BooleanSwitches;
    QHash<QString, TSwitch<QString>> ValueSwitches;
    QStringList Parms;
};

// The parser of this process's own command line (made by InitCommandLine at start-up).
const TCommandLineParser* CommandLine();
// The text CommandLine was made from: the process's command line without the program's name.
const QString& S();
// Builds CommandLine from the process's command-line text, without the program's own name.
void InitCommandLine();
void DoneCommandLine();
// CommandLine()->ParamStr(switchName, defaultValue).
QString ParamStr(const QString& switchName, const QString& defaultValue);

} // namespace Korvex
