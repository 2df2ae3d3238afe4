// Stands in for the system's process creation, process handles and process waits.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

#include <sys/types.h>

namespace Platform {

// The user a process is started as (root only): its ids and supplementary groups.
struct TProcessUser
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

struct TProcessStart
{
    // The program's path, given to exec as it is (no PATH search here).
    QString program;
    // The arguments after the program's own name, each reaching it as one argument.
    QStringList arguments;
    // Input from /dev/null, output and errors discarded: nothing waits on a full pipe.
    bool hidden = false;
    // Keep the process as this process's child and hand back a handle (pidfd) to wait for it.
    // Otherwise it is detached: no handle, and the system reaps it, not this process.
    bool keepHandle = false;
    // Empty: this process's folder.
    QString workingDir;
    // Set: exactly this environment ("NAME=value"); unset: this process's.
    std::optional<QStringList> environment;
    // Set: the process runs as this user.
    std::optional<TProcessUser> user;
};

struct TProcessStarted
{
    // 0 when the start failed.
    qint64 pid = 0;
    // The process handle (keepHandle), else -1.
    int handle = -1;
    // errno of the failed step, 0 on success.
    int error = 0;
};

// Starts the process in a session of its own. Every failure, including one of exec itself,
// is reported in error.
TProcessStarted StartProcess(const TProcessStart& start);

// A handle of a running process by its id (any process this user may see): a pidfd, or -1
// with errno set.
int OpenProcess(qint64 pid);
void CloseProcessHandle(int handle);

// Waits up to timeoutMs (negative: without limit) for the process to end; true when it has.
// False on time-out, or with errno set when the wait failed.
bool WaitForProcess(int handle, int timeoutMs);

// The outcome of a process that has ended, if this process may know it.
enum class TExitState { Running, Exited, Unknown };
// For this process's own children: Exited with the exit code (128 + the signal's number
// for a process killed by a signal), which also releases the ended child, or Running.
// Unknown (errno set) when the code cannot be read, as for a process that is not our child.
TExitState GetExitCode(int handle, qint32& exitCode);

// Ends the process at once (SIGKILL). False with errno set on failure.
bool TerminateProcess(int handle);

} // namespace Platform
