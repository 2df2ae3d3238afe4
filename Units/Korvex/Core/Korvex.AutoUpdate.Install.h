// SPDX-License-Identifier: MIT
// The installer's file steps: the update folder, deleting and emptying, putting files in place
// through the install journal, the probe of a protected folder, the clean-up of an ordinary
// start, and the locks that keep one installer at a time.
#pragma once

#include "Korvex.AutoUpdate.Journal.h"

#include <QString>

namespace Korvex::Updater {

// <runtime>/AutoUpdate/<program name>/, made (mode 0700) when missing; empty when it cannot be.
QString UpdateDir();

// The content begins with "PK", 03, 04.
bool IsZipFile(const QString& fileName);
// Deletes one file, logging "DEL "<name>": OK" or "Failed".
bool DeleteSingleFile(const QString& fileName);
// Empties dir (never removing dir itself); the log file is kept. Stops at the first failure.
bool KillTree(const QString& dir, bool removeDirs);
// True when no probe file can be created in dir.
bool ProtectedDirectory(const QString& dir);

// Puts one file in place; every change goes through journal.
bool MoveFile(const QString& src, const QString& dst, TInstallJournal& journal);
// Puts a folder's files in place, sending all but the executable out of a build-output
// folder (Debug, Release, Win32, Win64) to the folder above it.
bool MoveFiles(const QString& sourceDir, const QString& targetDir, TInstallJournal& journal);

// Removes this program's copy in the update folder and then, unless KRH, the log.
void Cleanup();

// An exclusive flock on <runtime>/AutoUpdate/<name>, held until this object goes (or the
// process ends). Acquire waits up to timeoutMs; false when the lock stayed taken.
class TFileLock
{
public:
    explicit TFileLock(const QString& name);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    bool Acquire(int timeoutMs);
    // Keeps the lock until the process ends, whatever happens to this object.
    void KeepUntilExit();
    // Lets the lock go now, for a process this one waits for.
    void Release();

private:
    QString m_path;
    int m_fd = -1;
};

// Held by the program that hands over to the installer; the installer waits for it.
inline const QString kHandOverLock = QStringLiteral("%1.handover");
// Held by the installer: one installation at a time.
inline const QString kInstallLock = QStringLiteral("%1.install");

// Whether the system's package manager owns file (dpkg's database lists it).
bool OwnedByPackageManager(const QString& file);

} // namespace Korvex::Updater
