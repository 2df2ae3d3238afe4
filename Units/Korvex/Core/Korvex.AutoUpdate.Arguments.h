// SPDX-License-Identifier: MIT
// The installer's switches as the argument list carries them. Each switch and its value is one
// argument from the program that writes it to the program that reads it, so a path with
// blanks, quotes or any other character arrives as it was given; no command-line text is
// written and split again on the way.
#pragma once

#include <QString>
#include <QStringList>

namespace Korvex::Updater {

// "--AUTOUPDATE=<installed program>": this start is the installer.
inline const QString kAutoUpdateSwitch = QStringLiteral("AUTOUPDATE");
// "--ELEVATED": this installer was restarted with the rights the install folder needs.
inline const QString kElevatedSwitch = QStringLiteral("ELEVATED");
// "--UPDATEFAILED=<reason>": the installer started the installed program again without having
// installed anything (TNotInstalled).
inline const QString kNotInstalledSwitch = QStringLiteral("UPDATEFAILED");
// What the asking side hands the elevated installer, since the elevation clears the
// environment: its runtime folder (percent-encoded) and whether it logs ("1" or "0").
inline const QString kRuntimeDirSwitch = QStringLiteral("RUNTIMEDIR");
inline const QString kLoggingSwitch = QStringLiteral("LOGGING");

// "--name=value", or "--name" when value is empty: one argument.
QString SwitchArg(const QString& name, const QString& value = QString());

// Whether arg is the switch name ("-" or "--", any letter case), bare or with a value after
// "=" or ":"; value (when given) receives the value as it stands.
bool IsSwitch(const QString& arg, const QString& name, QString* value = nullptr);

// The value of the first argument that is the switch name; found tells whether one was.
QString SwitchValue(const QStringList& args, const QString& name, bool* found = nullptr);

// args without every argument that is one of the switches names.
QStringList WithoutSwitches(const QStringList& args, const QStringList& names);

// The installer's own switches: what a program hands on to the next one never carries them.
QStringList UpdaterSwitches();

} // namespace Korvex::Updater
