// SPDX-License-Identifier: MIT
// The watcher of a started process: reports its start and end to the UI thread or a flag.
#include "Korvex.Spawn.h"

#include "Processes.h"

#include <QCoreApplication>

namespace Korvex {

TWaitThread::TWaitThread(const QString& FileName, THandle ProcessHandle, TSpawnEvent Event, QObject* Sender)
    : Handle(ProcessHandle)
    , Event(std::move(Event))
    , FN(FileName)
    , Sender(Sender)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TWaitThread::TWaitThread(const QString& FileName, std::atomic_bool* EndedFlag, THandle ProcessHandle)
    : Handle(ProcessHandle)
    , EndedFlag(EndedFlag)
    , FN(FileName)
{
    if (EndedFlag)
        EndedFlag->store(false);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TWaitThread::~TWaitThread()
{
    wait();
    Platform::CloseProcessHandle(Handle);
}

void TWaitThread::run()
{
    Report(saStarted, -1);
    qint32 exitCode = -1;
    // Without a wait that ended with the process, or for a process that is not our child, the
    // code is not known.
    if (!Platform::WaitForProcess(Handle, -1)
        || Platform::GetExitCode(Handle, exitCode) != Platform::TExitState::Exited)
        exitCode = -1;
    Report(saEnded, exitCode);
    Platform::CloseProcessHandle(Handle);
    Handle = 0;
}

void TWaitThread::Report(TSpawnAction action, qint32 exitCode)
{
    if (EndedFlag) {
        EndedFlag->store(action == saEnded);
        return;
    }
    if (!Event)
        return;
    const TSpawnArgs args = TSpawnArgs::Create(action, FN, Handle, exitCode);
    QObject* sender = Sender ? Sender : this;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No UI thread to run it on.
        Event(sender, args);
        return;
    }
    QMetaObject::invokeMethod(
        app, [this, sender, &args] { Event(sender, args); }, Qt::BlockingQueuedConnection);
}

} // namespace Korvex
