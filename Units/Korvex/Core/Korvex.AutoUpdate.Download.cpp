// SPDX-License-Identifier: MIT
// Update: the running program's half of the installation. It fetches the signed download into
// the update folder, checks it, unpacks it and starts it as the installer.
#include "Korvex.AutoUpdate.Check.h"

#include "Exceptions.h"
#include "Korvex.AutoUpdate.Arguments.h"
#include "Korvex.AutoUpdate.Fetch.h"
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.AutoUpdate.Launch.h"
#include "Korvex.AutoUpdate.Texts.h"
#include "Korvex.AutoUpdate.Unzip.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.Spawn.h"
#include "Korvex.SysFuncs.h"
#include "System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace Korvex {

namespace {

// The arguments this process was started with, for the installer and the new program, without
// the updater's own switches of an earlier update. The installer starts from the program's
// folder, so a relative name of an existing file (a picture given as "photo.png") is made
// absolute, or it would name nothing there.
QStringList parameters()
{
    QStringList args
        = Updater::WithoutSwitches(Platform::ProcessArguments().mid(1), Updater::UpdaterSwitches());
    for (QString& arg : args)
        if (!arg.startsWith(QLatin1Char('-')) && QFileInfo(arg).isRelative() && QFileInfo::exists(arg))
            arg = QFileInfo(arg).absoluteFilePath();
    return args;
}

// Waits at least a minute, and longer for big files over slow lines (16 KiB/s).
int downloadTimeLimit(quint32 size)
{
    return int(qMin<qint64>(60000 + qint64(size) / 16, std::numeric_limits<int>::max()));
}

} // namespace

TUpdateOutcome Update(const QUuid& ID, const QString& ExeFile, QNetworkAccessManager& HTTP,
    const TSignedUpdate& signedUpdate, TUpdateHost& host)
{
    const QString id = GUIDText(ID);
    LOG(QStringLiteral("Update(") + Updater::Quoted(id) + QStringLiteral(",") + Updater::Quoted(ExeFile)
        + QStringLiteral(")"));
    const QString Dir = Updater::UpdateDir();
    if (Dir.trimmed().isEmpty())
        return TUpdateOutcome::Failed;
    if (Updater::OwnedByPackageManager(ExeFile)) {
        const QString why
            = QStringLiteral("%1 belongs to the system's package manager; update it with that instead.")
                  .arg(ExeFile);
        LOG(why);
        host.ErrorMsg(why);
        return TUpdateOutcome::Reported;
    }
    if (!Updater::KillTree(Dir, false))
        return TUpdateOutcome::Failed;
    const QString name = QFileInfo(ExeFile).fileName();
    QString D = Dir + name;
    const QString address = BaseURL() + QStringLiteral("Download.asp?ID=") + id;

    {
        const int fd = ::open(
            QFile::encodeName(D).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return TUpdateOutcome::Failed;
        QFile file;
        file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        TFetchLimits limits;
        limits.MaxBytes = signedUpdate.DownloadSize;
        limits.ExactSize = true;
        limits.StallMs = 10000;
        limits.TotalMs = downloadTimeLimit(signedUpdate.DownloadSize);
        const TFetchResult got = Fetch(HTTP, QUrl(address, QUrl::TolerantMode), limits, &file,
            [&host](qint64 received, qint64 total) { return host.Progress(received, total); });
        file.close();
        if (!got.OK && got.ErrorMessage == QLatin1String("Cancelled")) {
            LOG(QStringLiteral("Update cancelled"));
            Updater::KillTree(Dir, true);
            return TUpdateOutcome::Cancelled;
        }
        if (!got.OK) {
            LOG(QStringLiteral("Exception ") + got.ErrorClass + QStringLiteral(": ") + got.ErrorMessage);
            Updater::KillTree(Dir, true);
            return TUpdateOutcome::Failed;
        }
        if (got.SHA256 != signedUpdate.SHA256) {
            LOG(QStringLiteral("SHA256 mismatch: the download is not the file that was signed"));
            Updater::KillTree(Dir, true);
            return TUpdateOutcome::Failed;
        }
    }

    if (Updater::IsZipFile(D)) {
        const QString Z = TPathStrHelper::NewExtension(D, QStringLiteral("ZIP"));
        if ((QFileInfo::exists(Z) && !QFile::remove(Z))
            || ::rename(QFile::encodeName(D).constData(), QFile::encodeName(Z).constData()) != 0) {
            LOG(QStringLiteral("  Rename Failed: ") + Updater::HexError(quint32(errno)));
            return TUpdateOutcome::Failed;
        }
        LOG(QStringLiteral("UnZipping"));
        // A bomb: more than four times the download once unpacked.
        const QString refused
            = UnzipUpdate(Z, QDir(Dir).absolutePath(), 4 * qint64(signedUpdate.DownloadSize));
        QFile::remove(Z);
        if (!refused.isEmpty()) {
            LOG(QStringLiteral("Archive refused: ") + refused);
            Updater::KillTree(Dir, true);
            return TUpdateOutcome::Failed;
        }
        D = Dir + name;
        if (!QFileInfo::exists(D)) {
            Updater::KillTree(Dir, true);
            return TUpdateOutcome::Failed;
        }
    }
    QFile::setPermissions(D,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);

    // The program that will run must be the version that was signed.
    QString announced;
    try {
        announced = GetFileInfo(D).ProductVersion;
    } catch (const Platform::Exception&) {
        announced.clear();
    }
    if (announced.isEmpty() || announced != NormalizedProductVersion(signedUpdate.ProductVersion)) {
        LOG(QStringLiteral("The downloaded program announces version ") + Updater::Quoted(announced)
            + QStringLiteral(", not the signed ") + Updater::Quoted(signedUpdate.ProductVersion));
        Updater::KillTree(Dir, true);
        return TUpdateOutcome::Failed;
    }

    if (!host.PrepareHandOver()) {
        LOG(QStringLiteral("Update cancelled"));
        return TUpdateOutcome::Cancelled;
    }
    // The installed program's path is the switch's value as it stands, in the same argument:
    // quoting it for a command line would hand the quotes on as part of the path.
    const QStringList args = parameters() << Updater::SwitchArg(Updater::kAutoUpdateSwitch, ExeFile);
    QDir::setCurrent(QFileInfo(ExeFile).absolutePath());
    LOG(QStringLiteral("Executing ") + Updater::Quoted(D) + QLatin1Char(' ') + JoinParams(args));
    // The installer waits until this process has ended before it touches a file.
    Updater::TFileLock handOver(Updater::kHandOverLock.arg(ProgName()));
    handOver.Acquire(0);
    quint32 error = 0;
    if (!Updater::StartProgram(D, args, &error)) {
        LOG(QStringLiteral("  Failed: ") + Updater::HexError(error));
        return TUpdateOutcome::Failed;
    }
    handOver.KeepUntilExit();
    LOG(QStringLiteral("Terminating 1"));
    host.HandOver();
    return TUpdateOutcome::Started;
}

} // namespace Korvex
