// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Elevation.h"

#include "Korvex.AutoUpdate.Arguments.h"
#include "Korvex.AutoUpdate.Build.h"
#include "Korvex.AutoUpdate.Launch.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.Spawn.h"
#include "RuntimeDir.h"
#include "System.h"

#include <QFile>
#include <QProcess>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace Korvex::Updater {

namespace {

QString encoded(const QString& value)
{
    // No blank, quote or other character a command line would have to quote.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "/"));
}

QString decoded(const QString& value)
{
    return QUrl::fromPercentEncoding(value.toLatin1());
}

} // namespace

TElevation RestartElevated(const QString& source, const QStringList& params)
{
    const QString program = UpdateElevationProgram();
    // The root side starts the new program in this session again: pkexec clears it.
    if (program.isEmpty() || !SaveElevationSession())
        return TElevation::Unavailable;
    QProcess process;
    process.setProgram(program);
    process.setArguments(QStringList { source } + params
        + QStringList { SwitchArg(kElevatedSwitch),
            SwitchArg(kRuntimeDirSwitch, encoded(Platform::RuntimeDir())),
            SwitchArg(kLoggingSwitch, Logging == 1 ? QStringLiteral("1") : QStringLiteral("0")) });
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted())
        return TElevation::Unavailable;
    // As long as the user takes to answer the elevation prompt; the elevated installer itself
    // ends as soon as it has started the installed program.
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return TElevation::Done;
    LOG(QStringLiteral("The elevation ended with exit code %1").arg(process.exitCode()));
    return TElevation::Refused;
}

void AdoptElevationSwitches()
{
    const QStringList args = Platform::ProcessArguments().mid(1);
    bool elevated = false;
    SwitchValue(args, kElevatedSwitch, &elevated);
    if (!elevated)
        return;
    const QString runtime = decoded(SwitchValue(args, kRuntimeDirSwitch));
    if (runtime.startsWith(QLatin1Char('/')))
        Platform::SetRuntimeDir(runtime);
    const QString logging = SwitchValue(args, kLoggingSwitch);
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

bool StartAsAskingUser(const QString& target, const QStringList& args, quint32* error)
{
    // The tests' stand-in for pkexec does not change user: the program starts as it is.
    if (::geteuid() != 0)
        return StartProgram(target, args, error);
    *error = 0;
    return TryRunUnelevated(target, JoinParams(args), QString());
}

} // namespace Korvex::Updater
