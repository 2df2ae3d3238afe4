// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Startup.h"

#include "Exceptions.h"
#include "Korvex.AutoUpdate.Arguments.h"
#include "Korvex.AutoUpdate.Elevation.h"
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.AutoUpdate.Launch.h"
#include "Korvex.AutoUpdate.Notice.h"
#include "Korvex.AutoUpdate.Texts.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.Spawn.h"
#include "Korvex.SysFuncs.h"
#include "LastError.h"
#include "System.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace Korvex {

namespace {

// How long the installer waits for the program that handed over to end, and for another
// installer to finish.
constexpr int kHandOverWaitMs = 10000;
constexpr int kInstallWaitMs = 30000;

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Finishes or undoes what an installer that died left in dir.
void recoverInstall(const QString& dir)
{
    const QString journal = TInstallJournal::PathFor(dir, ProgName());
    if (!QFileInfo::exists(journal))
        return;
    Updater::TFileLock lock(Updater::kInstallLock.arg(ProgName()));
    if (!lock.Acquire(kInstallWaitMs))
        return;
    switch (TInstallJournal::Recover(journal)) {
    case TInstallJournal::TRecovery::Finished:
        LOG(QStringLiteral("Unfinished update completed in ") + Updater::Quoted(dir));
        break;
    case TInstallJournal::TRecovery::RolledBack:
        LOG(QStringLiteral("Update rolled back"));
        break;
    case TInstallJournal::TRecovery::Failed:
        LOG(QStringLiteral("Unable to roll back the update in ") + Updater::Quoted(dir));
        break;
    case TInstallJournal::TRecovery::None:
        break;
    }
}

// Step 14 of the installer: the installed program (new, or the old one when nothing was
// installed, told why) is started with the arguments it was given, and this process ends.
[[noreturn]] void startInstalled(
    const QString& target, const QStringList& args, std::optional<TNotInstalled> notInstalled = std::nullopt)
{
    bool found = false;
    Updater::SwitchValue(args, Updater::kAutoUpdateSwitch, &found);
    if (found)
        LOG(QStringLiteral("AUTOUPDATE detected"));
    bool elevated = false;
    Updater::SwitchValue(args, Updater::kElevatedSwitch, &elevated);
    QStringList params = Updater::WithoutSwitches(args, Updater::UpdaterSwitches());
    if (notInstalled)
        params << Updater::NotInstalledArg(*notInstalled);
    const QString CMD = JoinParams(params);
    LOG(QStringLiteral("Executing ") + Updater::Quoted(target) + QStringLiteral(",") + Updater::Quoted(CMD));
    bool OK = false;
    quint32 error = 0;
    if (elevated) {
        LOG(QStringLiteral("Running ") + Updater::Quoted(target) + QLatin1Char(' ') + CMD
            + QStringLiteral(" as Unelevated"));
        try {
            OK = Updater::StartAsAskingUser(target, params, &error);
        } catch (const Platform::Exception& e) {
            LOG(QStringLiteral("Exception ") + e.ClassName() + QStringLiteral(": ") + e.Message());
            OK = false;
        }
    } else {
        OK = Updater::StartProgram(target, params, &error);
    }
    if (OK)
        LOG(QStringLiteral("Terminating 2"));
    else if (error != 0)
        LOG(QStringLiteral("Failed: ") + Updater::HexError(error));
    else
        LOG(QStringLiteral("Failed!"));
    std::exit(0);
}

void runStartup()
{
    // The log lives in the update folder's parent, which a fresh runtime folder (after every
    // boot) does not hold yet: made first, or logging would fail at its first entry.
    Updater::UpdateDir();
    LOG(QString());
    LOG(QStringLiteral("INITIALIZATION [") + ProgName() + QStringLiteral("]"));
    // Each switch is one argument of its own: the installed program's path arrives whole,
    // whatever blanks or quotes its folder's name holds.
    const QStringList args = Platform::ProcessArguments().mid(1);
    const QString CMD = JoinParams(args);
    const QString Source = Platform::ParamStr(0);
    QString Target = Updater::SwitchValue(args, Updater::kAutoUpdateSwitch);
    const QString TMP = Updater::UpdateDir() + QFileInfo(Source).fileName();
    LOG(QStringLiteral("TMP=") + Updater::Quoted(TMP) + QLatin1Char('\r') + QStringLiteral("Source=")
        + Updater::Quoted(Source) + QLatin1Char('\r') + QStringLiteral("Target=") + Updater::Quoted(Target));

    // A start after a machine died mid-way finds the installer's journal beside the program.
    recoverInstall(folderOf(Source));

    if (Target.trimmed().isEmpty()) {
        Updater::TakeNotInstalledNotice(args);
        Updater::Cleanup();
        return;
    }
    if (QFileInfo::exists(TMP) && QFileInfo(TMP).canonicalFilePath() != QFileInfo(Source).canonicalFilePath()
        && IdenticalFiles(TMP, Source)) {
        Updater::Cleanup();
        return;
    }
    if (QFileInfo(Target).isDir())
        Target = TDirStrHelper::Backslash(Target) + QFileInfo(Source).fileName();
    // The place is the one named, links resolved: a link swapped in later changes nothing.
    const QString targetDir = QFileInfo(folderOf(Target)).canonicalFilePath();
    if (targetDir.isEmpty()) {
        LOG(QStringLiteral("No such folder: ") + Updater::Quoted(folderOf(Target)));
        return;
    }
    Target = targetDir + QLatin1Char('/') + QFileInfo(Target).fileName();

    Updater::TFileLock handOver(Updater::kHandOverLock.arg(ProgName()));
    if (!handOver.Acquire(kHandOverWaitMs))
        LOG(QStringLiteral("The program that started the update is still running"));

    bool elevated = false;
    Updater::SwitchValue(args, Updater::kElevatedSwitch, &elevated);
    if (elevated && !Updater::ElevatedRequestIsSound(targetDir, folderOf(TMP))) {
        LOG(QStringLiteral("Refusing the elevated installation into ") + Updater::Quoted(targetDir));
        startInstalled(Target, args, TNotInstalled::Failed);
    }
    if (Updater::ProtectedDirectory(targetDir) && !IsRunningAsAdministrator() && !elevated) {
        LOG(QStringLiteral("Executing ") + Updater::Quoted(Source) + QLatin1Char(' ') + CMD
            + QStringLiteral(" as administrator"));
        // The elevated installer waits for this lock as for the program that handed over.
        handOver.Release();
        const Updater::TElevation elevation = Updater::RestartElevated(Source, args);
        if (elevation == Updater::TElevation::Done)
            std::exit(0);
        LOG(elevation == Updater::TElevation::Unavailable ? QStringLiteral("No elevation is available")
                                                          : QStringLiteral("The elevation was refused"));
        // Nothing was installed: the installed version runs on, and says so.
        startInstalled(Target, args, TNotInstalled::Rights);
    }
    if (Updater::OwnedByPackageManager(Target)) {
        LOG(Target + QStringLiteral(" belongs to the system's package manager; not overwritten"));
        startInstalled(Target, args, TNotInstalled::Package);
    }

    Updater::TFileLock install(Updater::kInstallLock.arg(ProgName()));
    if (!install.Acquire(kInstallWaitMs)) {
        LOG(QStringLiteral("Another installation is running"));
        startInstalled(Target, args, TNotInstalled::Busy);
    }
    recoverInstall(targetDir);
    LOG(QStringLiteral("Moving ") + Updater::Quoted(folderOf(TMP)) + QStringLiteral(" -> ")
        + Updater::Quoted(targetDir));
    TInstallJournal journal;
    bool moved = journal.Begin(TInstallJournal::PathFor(targetDir, ProgName()));
    if (!moved)
        Platform::SetLastError(quint32(errno));
    moved = moved && Updater::MoveFiles(folderOf(TMP), targetDir, journal);
    if (!moved) {
        LOG(QStringLiteral("Move failed: ") + Updater::HexCode(Platform::GetLastError()) + QLatin1Char(' ')
            + ErrorMessage(Platform::GetLastError()));
        TNotInstalled why = TNotInstalled::Files;
        if (journal.IsOpen() || QFileInfo::exists(TInstallJournal::PathFor(targetDir, ProgName()))) {
            if (journal.Rollback()) {
                LOG(QStringLiteral("Update rolled back"));
            } else {
                LOG(QStringLiteral("Unable to roll back the update in ") + Updater::Quoted(targetDir));
                why = TNotInstalled::Partial;
            }
        }
        LOG(QStringLiteral("KILLTREE ") + Updater::Quoted(folderOf(TMP)));
        Updater::KillTree(folderOf(TMP), true);
        startInstalled(Target, args, why);
    }
    if (!journal.Commit())
        LOG(QStringLiteral("Unable to remove the backups in ") + Updater::Quoted(targetDir));
    startInstalled(Target, args);
}

} // namespace

void UpdateStartup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    try {
        Updater::AdoptElevationSwitches();
        ExpireLogAtStart();
        runStartup();
    } catch (const Platform::Exception& e) {
        try {
            LOG(QStringLiteral("Exception ") + e.ClassName() + QStringLiteral(": ") + e.Message());
        } catch (...) {
            // The log cannot be written either: the start goes on all the same.
        }
    } catch (const std::exception& e) {
        try {
            LOG(QStringLiteral("Exception std::exception: ") + QString::fromLocal8Bit(e.what()));
        } catch (...) {
        }
    }
}

} // namespace Korvex
