// SPDX-License-Identifier: MIT
#pragma once

#include "Korvex.FileHelpers.h"

#include <QString>
#include <QtGlobal>

namespace Korvex {

// A number that orders dotted version texts: every "." but the first is removed and the
// rest is read as a decimal number in the user's locale, so "1.0.3.0" gives 1.03.
// A text that does not read gives 0.
long double VersionValue(const QString& text);

// VersionValue with two decimals and a full stop, as the user sees a version: "1.03".
QString VersionText(const QString& productVersion);

// The program's name and version as the user knows them: the version resource's product name
// (the file name when it has none) and VersionText of its product version, "Quorrel 1.03".
QString ProgramTitle(const QString& exeFile);

} // namespace Korvex

namespace Korvex {

// Whether the update log is written: 0xFF until decided (from the environment variable
// "Logging" on the first log entry), then 0 (off) or 1 (on). The main window's "Auto-Update
// Logging" command sets it directly.
extern quint8 Logging;

// True when the maker's marker folder exists (developers' machines keep their update logs);
// decided once per run.
bool KRH();

// The update folder: "AutoUpdate" below the user's temporary folder (the private runtime
// folder), with a trailing separator; recomputed on each call.
DirStr BaseDir();
// BaseDir's "AutoUpdate.LOG", shared by every program of the maker.
PathStr LogFile();

// An update log entry: decides Logging on its first call, appends Msg to LogFile with the
// local time when logging is on (raising EFOpenError when the file cannot be opened), and
// copies Msg to the debugger output when a debugger is attached. The log's folder is made by
// the update, never here.
void LOG(const QString& Msg);

// The log's lifetime rules at start-up. When the update module starts: the log is deleted
// when the minutes part (0 to 59) of its age is above 1, unless KRH. After a start that
// installed nothing: the log is deleted unless KRH. A failed deletion is ignored.
void ExpireLogAtStart();
void RemoveLogAfterCleanUp();

} // namespace Korvex
