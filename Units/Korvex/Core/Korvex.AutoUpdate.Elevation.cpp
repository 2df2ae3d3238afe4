// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Elevation.h"

#include "Korvex.AutoUpdate.Build.h"
#include "Korvex.AutoUpdate.Launch.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.CommandLine.h"
#include "Korvex.Spawn.h"
#include "RuntimeDir.h"

#include <QFile>
#include <QProcess>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace Korvex::Updater {

namespace {

const QString kRuntimeSwitch = QStringLiteral("--RUNTIMEDIR=");
const QString kLoggingSwitch = QStringLiteral("--LOGGING=");

QString encoded(const QString& value)
{
    // No blank, quote or other character the command-line text would have to quote.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "/"));
}

QString decoded(const QString& value)
{
    return QUrl::fromPercentEncoding(value.toLatin1());
}

} // namespace

bool RestartElevated(const QString& source, const QString& CMD)
{
    const QString program = UpdateElevationProgram();
    // The root side starts the new program in this session again: pkexec clears it.
    if (program.isEmpty() || !SaveElevationSession())
        return false;
    const QString params = CMD.trimmed() + QStringLiteral(" --ELEVATED ") + kRuntimeSwitch
        + encoded(Platform::RuntimeDir()) + QLatin1Char(' ') + kLoggingSwitch
        + (Logging == 1 ? QLatin1Char('1') : QLatin1Char('0'));
    QProcess process;
    process.setProgram(program);
    process.setArguments(QStringList { source } + SplitParams(params));
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

void AdoptElevationSwitches()
{
    const TCommandLineParser* C = CommandLine();
    if (!C || !C->Switch(QStringLiteral("ELEVATED")))
        return;
    const QString runtime = decoded(C->ParamStr(QStringLiteral("RUNTIMEDIR"), QString()));
    if (runtime.startsWith(QLatin1Char('/')))
        Platform::SetRuntimeDir(runtime);
    const QString logging = C->ParamStr(QStringLiteral("LOGGING"), QString());
    if (!logging.isEmpty())
        Logging = logging == QLatin1String("1") ? 1 : 0;
}

quint32 AskingUser()
{
    bool ok = false;
    quint32 uid = qEnvironmentVariable("PKEXEC_UID").toUInt(&ok);
    if (!ok)
        uid = qEnvironmentVariable("SUDO_UID").toUInt(&ok);
    return ok ? uid : quint32(::getuid());
}

bool ElevatedRequestIsSound(const QString& targetDir, const QString& updateDir)
{
    struct stat st
    {
    };
    if (targetDir.isEmpty() || ::lstat(QFile::encodeName(updateDir).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == AskingUser() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString RemoveElevationSwitches(const QString& CMD)
{
    QStringList kept;
    for (const QString& word : CMD.split(QLatin1Char(' ')))
        if (!word.startsWith(kRuntimeSwitch, Qt::CaseInsensitive)
            && !word.startsWith(kLoggingSwitch, Qt::CaseInsensitive))
            kept << word;
    return kept.join(QLatin1Char(' '));
}

bool StartAsAskingUser(const QString& target, const QString& params, quint32* error)
{
    // The tests' stand-in for pkexec does not change user: the program starts as it is.
    if (::geteuid() != 0)
        return StartProgram(target, params, error);
    *error = 0;
    return TryRunUnelevated(target, params, QString());
}

} // namespace Korvex::Updater
