// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Startup.h"

#include "Exceptions.h"
#include "Korvex.AutoUpdate.Elevation.h"
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.AutoUpdate.Launch.h"
#include "Korvex.AutoUpdate.Texts.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.CommandLine.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.SysFuncs.h"
#include "LastError.h"
#include "System.h"

#include <QFileInfo>

#include <cstdlib>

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

// Step 14 of the installer: the installed program (new, or the old one after a roll-back) is
// started with the command line it was given, and this process ends.
[[noreturn]] void startInstalled(const QString& target, QString CMD)
{
    bool found = false;
    CMD = RemoveAutoUpdateSwitch(CMD, &found);
    if (found)
        LOG(QStringLiteral("AUTOUPDATE detected"));
    LOG(QStringLiteral("Executing ") + Updater::Quoted(target) + QStringLiteral(",")
        + Updater::Quoted(CMD.trimmed()));
    bool OK = false;
    quint32 error = 0;
    const QString elevated = QStringLiteral(" --ELEVATED");
    if (CMD.contains(elevated)) {
        CMD.remove(CMD.indexOf(elevated), elevated.size());
        CMD = Updater::RemoveElevationSwitches(CMD);
        LOG(QStringLiteral("Running ") + Updater::Quoted(target) + QLatin1Char(' ') + CMD.trimmed()
            + QStringLiteral(" as Unelevated"));
        try {
            OK = Updater::StartAsAskingUser(target, CMD.trimmed(), &error);
        } catch (const Platform::Exception& e) {
            LOG(QStringLiteral("Exception ") + e.ClassName() + QStringLiteral(": ") + e.Message());
            OK = false;
        }
    } else {
        OK = Updater::StartProgram(target, CMD.trimmed(), &error);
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
    const QString ExeFile = Platform::ParamStr(0);
    QString CMD = Platform::ProcessCommandLineText();
    QString TMP;
    if (CMD.startsWith(QLatin1Char('"'))) {
        const qsizetype end = CMD.indexOf(QLatin1Char('"'), 1);
        TMP = end < 0 ? CMD : CMD.left(end + 1);
    } else {
        const qsizetype end = CMD.indexOf(QLatin1Char(' '));
        TMP = end < 0 ? QString() : CMD.left(end).trimmed();
    }
    QString Source = TMP.startsWith(QLatin1Char('"')) ? TMP.mid(1, TMP.size() - 2) : TMP;
    if (!Source.isEmpty() && QFileInfo(Source).canonicalFilePath() == QFileInfo(ExeFile).canonicalFilePath())
        CMD.remove(0, TMP.size());
    const TCommandLineParser C(CMD);
    Source = ExeFile;
    QString Target = C.ParamStr(QStringLiteral("AUTOUPDATE"), QString()).trimmed();
    TMP = Updater::UpdateDir() + QFileInfo(Source).fileName();
    LOG(QStringLiteral("TMP=") + Updater::Quoted(TMP) + QLatin1Char('\r') + QStringLiteral("Source=")
        + Updater::Quoted(Source) + QLatin1Char('\r') + QStringLiteral("Target=") + Updater::Quoted(Target));

    // A start after a machine died mid-way finds the installer's journal beside the program.
    recoverInstall(folderOf(ExeFile));

    if (Target.isEmpty()) {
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

    const bool elevated = C.Switch(QStringLiteral("ELEVATED"));
    if (elevated && !Updater::ElevatedRequestIsSound(targetDir, folderOf(TMP))) {
        LOG(QStringLiteral("Refusing the elevated installation into ") + Updater::Quoted(targetDir));
        startInstalled(Target, CMD);
    }
    if (Updater::ProtectedDirectory(targetDir) && !IsRunningAsAdministrator() && !elevated) {
        LOG(QStringLiteral("Executing ") + Updater::Quoted(Source) + QLatin1Char(' ') + CMD
            + QStringLiteral(" as administrator"));
        if (Updater::RestartElevated(Source, CMD))
            std::exit(0);
        return;
    }
    if (Updater::OwnedByPackageManager(Target)) {
        LOG(Target + QStringLiteral(" belongs to the system's package manager; not overwritten"));
        startInstalled(Target, CMD);
    }

    Updater::TFileLock install(Updater::kInstallLock.arg(ProgName()));
    if (!install.Acquire(kInstallWaitMs)) {
        LOG(QStringLiteral("Another installation is running"));
        startInstalled(Target, CMD);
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
        if (journal.IsOpen() || QFileInfo::exists(TInstallJournal::PathFor(targetDir, ProgName()))) {
            if (journal.Rollback())
                LOG(QStringLiteral("Update rolled back"));
            else
                LOG(QStringLiteral("Unable to roll back the update in ") + Updater::Quoted(targetDir));
        }
        LOG(QStringLiteral("KILLTREE ") + Updater::Quoted(folderOf(TMP)));
        Updater::KillTree(folderOf(TMP), true);
        startInstalled(Target, CMD);
    }
    if (!journal.Commit())
        LOG(QStringLiteral("Unable to remove the backups in ") + Updater::Quoted(targetDir));
    startInstalled(Target, CMD);
}

} // namespace

QString RemoveAutoUpdateSwitch(const QString& commandLine, bool* found)
{
    QString CMD = commandLine;
    const QString name = QStringLiteral("--AUTOUPDATE");
    const qsizetype P = CMD.toUpper().indexOf(name);
    if (found)
        *found = P >= 0;
    if (P < 0)
        return CMD;
    CMD.remove(P, name.size());
    if (P < CMD.size() && (CMD[P] == QLatin1Char(':') || CMD[P] == QLatin1Char('=')))
        CMD.remove(P, 1);
    qsizetype end = 0;
    if (P < CMD.size() && CMD[P] == QLatin1Char('"'))
        end = (CMD + QLatin1Char('"')).indexOf(QLatin1Char('"'), P + 1) + 1;
    else
        end = (CMD + QLatin1Char(' ')).indexOf(QLatin1Char(' '), P);
    CMD.remove(P, end - P);
    return CMD;
}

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
