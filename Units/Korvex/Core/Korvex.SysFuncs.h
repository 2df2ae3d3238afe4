// SPDX-License-Identifier: MIT
// The temporary folder, self-deleting temporary files, folder trees, the program-files
// folders, the program's, user's and computer's names, the administrator test and waiting
// with a live user interface.
#pragma once

#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"

#include <QString>
#include <QStringList>

namespace Korvex {

// The preferred temporary folder; stays empty here (there is no fixed folder like it).
DirStr& TempDir();

// The temporary folder below the private runtime folder, or the program's own sub-folder of
// it; with killTree the sub-folder is emptied on the first call of the run. Cached per flag.
DirStr TmpDir(bool appSubDir = true, bool killTree = false);
// Forgets the cached folders (at shutdown).
void ClearTmpDir();

// Opens (creationDisposition as OpenFileStream takes it) a file for reading and writing that
// is gone once the descriptor is closed: its name is removed at once. Answers -1 on failure,
// or raises EOSError when raiseError is set.
int CreateTmpFile(const PathStr& name, quint32 creationDisposition, bool raiseError);
// CreateTmpFile of a random name "XXXXXXXX.$$$" in dir; -1 (or EOSError) for a blank dir.
int CreateTmpFileDir(const DirStr& dir, quint32 creationDisposition = CREATE_NEW, bool raiseError = false);

// Deletes the folder's contents and, with removeRoot, the folder. A link to a folder is
// removed itself, never what it points to. Failures raise EOSError unless ignoreErrors.
void KillTree(const DirStr& dir, bool removeRoot, bool ignoreErrors);

// The folder of a shell folder id (see Korvex.Environment.Funcs), with a trailing separator;
// empty where this system has none.
DirStr GetFolderPath(int csidl);
DirStr ProgramFilesDir();
DirStr ProgramFilesDir32();
DirStr ProgramFilesDir64();

QString ProgName();
QString UserName();
QString MachineName();
bool IsRunningAsAdministrator();
QString ErrorMessage(quint32 code);
// Milliseconds since the system started, wrapping after about 49.7 days.
quint32 GetTickCount();

// On the main thread: handles pending user-interface events at least once and keeps doing so
// until milliseconds have passed. Elsewhere it does nothing.
void ProcessMessages(int milliseconds = 0);
// A hook for long-running loops; does nothing.
inline void KeepAlive() { }

// Process creation. The creation flag that gives the new process no console (no terminal
// here: input from /dev/null, output and errors discarded), as SW_HIDE (Korvex.Spawn) in a
// start-up record with STARTF_USESHOWWINDOW does.
inline constexpr quint32 CREATE_NO_WINDOW = 0x08000000;
inline constexpr quint32 STARTF_USESHOWWINDOW = 0x00000001;

struct TStartupInfo
{
    quint32 dwFlags = 0;
    quint16 wShowWindow = 0;
};

struct TProcessInformation
{
    // The process's handle (a pidfd): wait for it and read its exit code with the platform's
    // process calls, then close it; -1 until a process is started.
    int hProcess = -1;
    qint64 dwProcessId = 0;
};

// Starts a program: applicationName is its path (empty: the first item of commandLine), looked
// up on PATH when it has no folder part; commandLine is the whole command line, the program's
// own name first, items in double quotes where they hold blanks. environment: null for this
// process's, else exactly these "NAME=value" entries; currentDirectory empty for this
// process's. There are no security descriptors and no inherited handles here: those
// arguments must be null and false. False with the error in the last error (errno) on any
// failure, the program's own exec included.
bool CreateProcess(const QString& applicationName, const QString& commandLine, const void* processAttributes,
    const void* threadAttributes, bool inheritHandles, quint32 creationFlags, const QStringList* environment,
    const QString& currentDirectory, const TStartupInfo& startupInfo, TProcessInformation& processInformation);

} // namespace Korvex
