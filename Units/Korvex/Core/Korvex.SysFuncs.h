// SPDX-License-Identifier: MIT
// The temporary folder, self-deleting temporary files, folder trees, the program-files
// folders, the program's, user's and computer's names, the administrator test and waiting
// with a live user interface.
#pragma once

#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"

#include <QString>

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

} // namespace Korvex
