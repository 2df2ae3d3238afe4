// SPDX-License-Identifier: MIT
// Starting programs, documents and web addresses: shell execution with a verb and an optional
// watcher of the started process, direct starts with a wait and a time-out, and starting a
// program as the desktop's user from an elevated process.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace Korvex {

// A process handle: a pidfd here (it names the process itself, not a reusable number); 0 for
// none.
using THandle = qint32;

// Show commands.
inline constexpr qint32 SW_HIDE = 0;
inline constexpr qint32 SW_SHOWNORMAL = 1;
inline constexpr qint32 SW_SHOW = 5;

// One-shot verb for the next ShellExec(FileName, Params, Event, Sender, EndedFlag, Hide),
// which clears it.
extern QString ShellExecVerb;
// Show command for processes that are not hidden; every shell execution resets it to 5.
extern qint32 ShellExecFlags;
// Milliseconds WinExec lets a waited process run: 60 minutes.
extern quint32 TimeOutValue;

// WinExecAndWait's result for a process it had to terminate.
inline constexpr qint32 StalledProcessResult = -9999999;
// The exit code a terminated stalled process is given.
inline constexpr qint32 StalledExitCode = 255;

enum TSpawnAction { saStarted, saEnded };

struct TSpawnArgs
{
    TSpawnAction Action = saStarted;
    QString FileName;
    THandle Handle = 0;
    // -1 when not known.
    qint32 ExitCode = -1;

    static TSpawnArgs Create(TSpawnAction Action, const QString& FileName, THandle Handle, qint32 ExitCode);
};

// Called on the UI thread.
using TSpawnEvent = std::function<void(QObject* Sender, const TSpawnArgs& Args)>;

// Waits for a started process and reports its start and end, through Event on the UI thread
// (the thread waits until each report has run) or through the caller's flag (false at once,
// true once the process has ended). It starts at once, owns the handle (closed when it ends)
// and deletes itself when it has finished: create it with new and keep no pointer.
// The end is learnt even when the process is not this process's child; only then is the
// exit code unknown (-1).
class TWaitThread : public QThread
{
public:
    TWaitThread(const QString& FileName, THandle ProcessHandle, TSpawnEvent Event, QObject* Sender);
    TWaitThread(const QString& FileName, std::atomic_bool* EndedFlag, THandle ProcessHandle);
    ~TWaitThread() override;

protected:
    void run() override;

private:
    void Report(TSpawnAction action, qint32 exitCode);

    THandle Handle;
    TSpawnEvent Event;
    std::atomic_bool* EndedFlag = nullptr;
    QString FN;
    QObject* Sender = nullptr;
};

// The core form. Event and EndedFlag together are a programming error. With one of them the
// call succeeds only when a process was started, and a TWaitThread watches it; ProcessHandle
// receives its handle (0 when none is kept). Verbs: none or "open" (a program is run with
// Params, a document or web address goes to the desktop's opener), "runas" (the program
// elevated through pkexec), "xopen" (a web address in Firefox when it is installed).
// On false the last error (Platform::GetLastError) holds the reason.
bool ShellExec(const QString& Verb, const QString& FileName, const QString& Params, const TSpawnEvent& Event,
    QObject* Sender, std::atomic_bool* EndedFlag, THandle& ProcessHandle, bool Hide = false);
// The core form without flag; the handle is dropped.
bool ShellExec(const QString& Verb, const QString& FileName, const QString& Params, const TSpawnEvent& Event,
    QObject* Sender, bool Hide = false);
// The core form with ShellExecVerb as verb, which is cleared first.
bool ShellExec(const QString& FileName, const QString& Params, const TSpawnEvent& Event, QObject* Sender,
    std::atomic_bool* EndedFlag, bool Hide = false);
// FileName "open": ShellExec("open", Params, "", Event, Sender, Hide), the document in Params
// opened without parameters; otherwise the form above without flag.
bool ShellExec(const QString& FileName, const QString& Params, const TSpawnEvent& Event = {},
    QObject* Sender = nullptr, bool Hide = false);

// Starts FileName with Params. Not waiting: the new process's id. Waiting: its exit code, or
// StalledProcessResult when it ran longer than TimeOutValue milliseconds (0: no limit) and
// was terminated. On failure minus the system's error code. Unless GraphicalApp (or with
// TimeOutValue 0) the process runs hidden: no input, its output discarded.
qint32 WinExecAndWait(
    const QString& FileName, const QString& Params, bool GraphicalApp, bool Wait, quint32 TimeOutValue);
// WinExecAndWait with the global TimeOutValue.
qint32 WinExec(const QString& FileName, const QString& Params, bool GraphicalApp, bool Wait);

// From root (after pkexec or sudo): starts Prog with Params in StartupDir (the caller's
// folder when empty) as the user who asked for the elevation (PKEXEC_UID, else SUDO_UID),
// with that user's groups and home and the desktop session the asking side handed over
// (SaveElevationSession). False when not root, with no asking user or no session handed
// over, or when the start fails (the last error tells why).
bool TryRunUnelevated(const QString& Prog, const QString& Params, const QString& StartupDir);

// Written by the "runas" verb before it elevates: the desktop session's variables (display,
// X authority, D-Bus session, runtime folder ...) in a file of the private runtime folder
// that only this user and root can read, for TryRunUnelevated on the elevated side. False
// (last error set) when it cannot be written.
bool SaveElevationSession();
// That file's path.
QString ElevationSessionFile();

// The full path of a program: FileName as given when it has a folder part and exists; a bare
// name is looked up on PATH, then in the program-files folder joined with SubDir, then (with
// SearchAll) in every folder one level below the program-files folder. Empty when not found.
QString FindFile(const QString& FileName, const QString& SubDir, bool SearchAll);
// The Firefox browser found by FindFile; kept for the run once found.
QString FireFox();

// A parameter text split into arguments the way this library quotes them: blanks and tabs
// separate, double quotes group (a doubled quote inside them is one quote), "" alone is an
// empty argument. Nothing else is interpreted: no shell sees the text.
QStringList SplitParams(const QString& Params);
// The inverse: each argument that needs it in double quotes, inner quotes doubled.
QString JoinParams(const QStringList& args);

} // namespace Korvex
