// SPDX-License-Identifier: MIT
// Direct process starts with a wait and a time-out, parameter texts, and the program search.
#include "Korvex.Spawn.h"
#include "Korvex.Spawn.Program.h"

#include "Korvex.FileFuncs.h"
#include "Korvex.Funcs.h"
#include "Korvex.SysFuncs.h"
#include "LastError.h"
#include "Processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace Korvex {

QString ShellExecVerb;
qint32 ShellExecFlags = SW_SHOW;
quint32 TimeOutValue = 3600000;

TSpawnArgs TSpawnArgs::Create(TSpawnAction Action, const QString& FileName, THandle Handle, qint32 ExitCode)
{
    return TSpawnArgs { Action, FileName, Handle, ExitCode };
}

QStringList SplitParams(const QString& Params)
{
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < Params.size(); ++i) {
        const QChar c = Params[i];
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < Params.size() && Params[i + 1] == QLatin1Char('"')) {
                current += c;
                ++i;
            } else {
                quoted = !quoted;
            }
            inArg = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args.append(current);
    return args;
}

QString JoinParams(const QStringList& args)
{
    QStringList quoted;
    for (const QString& arg : args) {
        const bool needsQuotes = arg.isEmpty() || arg.contains(QLatin1Char(' '))
            || arg.contains(QLatin1Char('\t')) || arg.contains(QLatin1Char('"'));
        quoted.append(needsQuotes ? QuotedStr(arg, QLatin1Char('"')) : arg);
    }
    return quoted.join(QLatin1Char(' '));
}

QString ResolveProgram(const QString& FileName, int& error)
{
    error = 0;
    if (FileName.isEmpty()) {
        error = ENOENT;
        return QString();
    }
    if (FileName.contains(QLatin1Char('/'))) {
        const QFileInfo file(FileName);
        if (!file.exists())
            error = ENOENT;
        return file.absoluteFilePath();
    }
    // Bare names are looked up on PATH, as a shell would, never in the current folder.
    QString found = QStandardPaths::findExecutable(FileName);
    if (found.isEmpty())
        error = ENOENT;
    return found;
}

bool IsProgramFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head
        == QByteArrayLiteral("\x7f"
                             "ELF")
        || head.startsWith("#!");
}

QString TrimLeft(const QString& s)
{
    qsizetype first = 0;
    while (first < s.size() && s[first].unicode() <= 0x20)
        ++first;
    return s.mid(first);
}

QString TrimRight(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1].unicode() <= 0x20)
        --end;
    return s.left(end);
}

namespace {

QString executableIn(const QString& dir, const QString& name)
{
    const QFileInfo file(QDir(dir).filePath(name));
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

QString searchOneLevel(const QString& root, const QString& name)
{
    if (root.isEmpty())
        return QString();
    const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : QStringList(QStringLiteral(".")) + folders) {
        QString found = executableIn(QDir(root).filePath(folder), name);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

} // namespace

QString FindFile(const QString& FileName, const QString& SubDir, bool SearchAll)
{
    if (FileName.contains(QLatin1Char('/'))) {
        const QFileInfo file(FileName);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    QString found = QStandardPaths::findExecutable(FileName);
    const QString programs64 = ProgramFilesDir64();
    const QString programs32 = ProgramFilesDir32();
    const bool distinct32 = !programs32.isEmpty() && !SameFileName(programs32, programs64);
    if (found.isEmpty() && !SubDir.isEmpty()) {
        if (!programs64.isEmpty())
            found = executableIn(QDir(programs64).filePath(SubDir), FileName);
        if (found.isEmpty() && distinct32)
            found = executableIn(QDir(programs32).filePath(SubDir), FileName);
    }
    if (found.isEmpty() && SearchAll) {
        found = searchOneLevel(programs64, FileName);
        if (found.isEmpty() && distinct32)
            found = searchOneLevel(programs32, FileName);
    }
    return found;
}

QString FireFox()
{
    static QString path;
    if (path.isEmpty())
        path = FindFile(QStringLiteral("firefox"), QStringLiteral("firefox"), false);
    return path;
}

qint32 WinExecAndWait(
    const QString& FileName, const QString& Params, bool GraphicalApp, bool Wait, quint32 TimeOutValue)
{
    Platform::SetLastError(0);
    Korvex::OutputDebugString(FileName + QLatin1Char(' ') + TrimLeft(Params));
    Platform::TProcessStart start;
    int error = 0;
    start.program = ResolveProgram(FileName, error);
    if (error != 0) {
        Platform::SetLastError(quint32(error));
        return -error;
    }
    start.arguments = SplitParams(Params);
    // Shown programs share this process's terminal; hidden ones get nothing to read and
    // nowhere to write that could fill up and stall them.
    start.hidden = !(GraphicalApp || TimeOutValue == 0);
    start.keepHandle = Wait;
    const Platform::TProcessStarted started = Platform::StartProcess(start);
    if (started.error != 0) {
        Platform::SetLastError(quint32(started.error));
        return -started.error;
    }
    if (!Wait)
        return qint32(started.pid);

    QElapsedTimer running;
    running.start();
    qint32 result = 0;
    for (;;) {
        if (TimeOutValue != 0 && running.elapsed() > qint64(TimeOutValue)) {
            Korvex::OutputDebugString(QStringLiteral("Terminating stalled process ")
                + QuotedFileName(FileName, true, true, true) + QLatin1Char(' ') + Params);
            Platform::TerminateProcess(started.handle);
            Platform::WaitForProcess(started.handle, -1);
            qint32 ignored = 0;
            Platform::GetExitCode(started.handle, ignored);
            result = StalledProcessResult;
            break;
        }
        qint32 exitCode = 0;
        const Platform::TExitState state = Platform::GetExitCode(started.handle, exitCode);
        if (state == Platform::TExitState::Unknown) {
            const int reason = errno;
            Platform::SetLastError(quint32(reason));
            result = -reason;
            break;
        }
        if (state == Platform::TExitState::Exited) {
            result = exitCode;
            break;
        }
        const qint64 left = TimeOutValue == 0 ? 100 : qint64(TimeOutValue) - running.elapsed() + 1;
        Platform::WaitForProcess(started.handle, int(qBound(qint64(1), left, qint64(100))));
    }
    Platform::CloseProcessHandle(started.handle);
    return result;
}

qint32 WinExec(const QString& FileName, const QString& Params, bool GraphicalApp, bool Wait)
{
    return WinExecAndWait(FileName, Params, GraphicalApp, Wait, TimeOutValue);
}

} // namespace Korvex
