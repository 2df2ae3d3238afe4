// SPDX-License-Identifier: MIT
// Shell execution: a program, a document or a web address started by verb, as the desktop
// would, with an optional watcher of the started process.
#include "Korvex.Spawn.Program.h"
#include "Korvex.Spawn.h"

#include "Exceptions.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.Funcs.h"
#include "LastError.h"
#include "Processes.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace Korvex {

namespace {

// The shell-execute request: the mask bits, verb, file, parameters and show command.
constexpr quint32 SEE_MASK_NOCLOSEPROCESS = 0x40;
constexpr quint32 SEE_MASK_FLAG_NO_UI = 0x400;

struct TShellExecuteInfo
{
    quint32 fMask = SEE_MASK_FLAG_NO_UI;
    QString lpVerb;
    QString lpFile;
    QString lpParameters;
    qint32 nShow = SW_SHOW;
    THandle hProcess = 0;
};

// "scheme:" with a scheme of two letters or more, so that no drive letter is taken for one.
bool isAddress(const QString& file)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(file).hasMatch();
}

// Starts what the request names; false with errno-style error on failure.
bool startRequest(const QString& program, const QStringList& args, TShellExecuteInfo& request, int& error)
{
    Platform::TProcessStart start;
    start.program = program;
    start.arguments = args;
    start.hidden = request.nShow == SW_HIDE;
    start.keepHandle = request.fMask & SEE_MASK_NOCLOSEPROCESS;
    const Platform::TProcessStarted started = Platform::StartProcess(start);
    error = started.error;
    if (error != 0)
        return false;
    request.hProcess = started.handle > 0 ? started.handle : 0;
    return true;
}

// The desktop's opener for a document, folder or address.
bool openOnDesktop(const QString& target, TShellExecuteInfo& request, int& error)
{
    const QString opener = ResolveProgram(QStringLiteral("xdg-open"), error);
    if (error != 0)
        return false;
    return startRequest(opener, { target }, request, error);
}

// The platform's shell execution of a request.
bool shellExecute(TShellExecuteInfo& request, int& error)
{
    const QString verb = request.lpVerb.toLower();
    const QString& file = request.lpFile;
    const QStringList args = SplitParams(request.lpParameters);
    if (verb.isEmpty() || verb == QLatin1String("open")) {
        if (isAddress(file) && !QFileInfo::exists(file))
            return openOnDesktop(file, request, error);
        const QFileInfo info(file);
        // A file of the current folder is opened as a document; programs come from PATH.
        if (info.exists() && !(file.contains(QLatin1Char('/')) && IsProgramFile(file)))
            return openOnDesktop(info.absoluteFilePath(), request, error);
        const QString program = ResolveProgram(file, error);
        return error == 0 && startRequest(program, args, request, error);
    }
    if (verb == QLatin1String("runas")) {
        const QString program = ResolveProgram(file, error);
        if (error != 0)
            return false;
        const QString pkexec = ResolveProgram(QStringLiteral("pkexec"), error);
        if (error != 0)
            return false;
        if (!SaveElevationSession()) {
            error = int(Platform::GetLastError());
            return false;
        }
        return startRequest(pkexec, QStringList { program } + args, request, error);
    }
    // No other verb is known to the desktop.
    error = EOPNOTSUPP;
    return false;
}

QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// The shell call with the web-address rules and the debugger lines.
bool shellCall(TShellExecuteInfo& request, bool waiting)
{
    const QString& file = request.lpFile;
    const bool web = file.startsWith(QLatin1String("http://"))
        || (file.startsWith(QLatin1String("https://")) && request.lpParameters.isEmpty() && !waiting);
    if (web) {
        if (request.lpVerb.isEmpty())
            request.lpVerb = QStringLiteral("open");
        if (request.lpVerb.toUpper() == QLatin1String("XOPEN")) {
            const QString browser = FireFox();
            if (!browser.isEmpty())
                // The browser has started only when it has a process id.
                return WinExec(browser, JoinParams({ file }), true, false) > 0;
        }
    }
    Korvex::OutputDebugString(TrimRight(QStringLiteral("Executing ") + QuotedFileName(file, true, true, true)
        + QLatin1Char(' ') + request.lpParameters));
    int error = 0;
    if (shellExecute(request, error))
        return true;
    const auto code = quint32(error);
    Korvex::OutputDebugString(QStringLiteral("Error ") + hex8(code) + QStringLiteral(" (")
        + Platform::SysErrorMessage(code) + QLatin1Char(')'));
    Platform::SetLastError(code);
    return false;
}

} // namespace

bool ShellExec(const QString& Verb, const QString& FileName, const QString& Params, const TSpawnEvent& Event,
    QObject* Sender, std::atomic_bool* EndedFlag, THandle& ProcessHandle, bool Hide)
{
    if (Event && EndedFlag)
        throw Platform::EAssertionFailed(QStringLiteral("ShellExec called with both Event and EndedFlag!"));
    Platform::SetLastError(0);
    TShellExecuteInfo request;
    request.lpFile = FileName;
    request.lpParameters = Params;
    request.lpVerb = Verb;
    ShellExecFlags = SW_SHOW;
    request.nShow = Hide ? SW_HIDE : ShellExecFlags;
    const bool waiting = Event || EndedFlag;
    bool result;
    if (!waiting) {
        result = shellCall(request, false);
    } else {
        request.fMask |= SEE_MASK_NOCLOSEPROCESS;
        result = shellCall(request, true) && request.hProcess != 0;
        if (result && Event)
            new TWaitThread(FileName, request.hProcess, Event, Sender);
        else if (result)
            new TWaitThread(FileName, EndedFlag, request.hProcess);
    }
    ProcessHandle = request.hProcess;
    return result;
}

bool ShellExec(const QString& Verb, const QString& FileName, const QString& Params, const TSpawnEvent& Event,
    QObject* Sender, bool Hide)
{
    THandle dropped = 0;
    return ShellExec(Verb, FileName, Params, Event, Sender, nullptr, dropped, Hide);
}

bool ShellExec(const QString& FileName, const QString& Params, const TSpawnEvent& Event, QObject* Sender,
    std::atomic_bool* EndedFlag, bool Hide)
{
    const QString verb = ShellExecVerb;
    ShellExecVerb.clear();
    THandle dropped = 0;
    return ShellExec(verb, FileName, Params, Event, Sender, EndedFlag, dropped, Hide);
}

bool ShellExec(
    const QString& FileName, const QString& Params, const TSpawnEvent& Event, QObject* Sender, bool Hide)
{
    if (FileName == QLatin1String("open"))
        return ShellExec(QStringLiteral("open"), Params, QString(), Event, Sender, Hide);
    return ShellExec(FileName, Params, Event, Sender, nullptr, Hide);
}

} // namespace Korvex
