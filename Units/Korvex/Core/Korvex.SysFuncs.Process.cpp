// SPDX-License-Identifier: MIT
// CreateProcess over the platform's process start.
#include "Korvex.Spawn.Program.h"
#include "Korvex.Spawn.h"
#include "Korvex.SysFuncs.h"
#include "LastError.h"
#include "Processes.h"

#include <cerrno>

namespace Korvex {

namespace {

bool failed(int error)
{
    Platform::SetLastError(quint32(error));
    return false;
}

} // namespace

bool CreateProcess(const QString& applicationName, const QString& commandLine, const void* processAttributes,
    const void* threadAttributes, bool inheritHandles, quint32 creationFlags, const QStringList* environment,
    const QString& currentDirectory, const TStartupInfo& startupInfo, TProcessInformation& processInformation)
{
    if (processAttributes || threadAttributes || inheritHandles)
        return failed(EINVAL);
    QStringList items = SplitParams(commandLine);
    QString program = applicationName;
    if (program.isEmpty() && !items.isEmpty())
        program = items.first();
    int error = 0;
    Platform::TProcessStart start;
    start.program = ResolveProgram(program, error);
    if (error != 0)
        return failed(error);
    // The first item is the program's own name; the program gets the ones after it.
    if (!items.isEmpty())
        items.removeFirst();
    start.arguments = items;
    start.hidden = (creationFlags & CREATE_NO_WINDOW) != 0
        || ((startupInfo.dwFlags & STARTF_USESHOWWINDOW) != 0 && qint32(startupInfo.wShowWindow) == SW_HIDE);
    start.keepHandle = true;
    start.workingDir = currentDirectory;
    if (environment)
        start.environment = *environment;
    const Platform::TProcessStarted started = Platform::StartProcess(start);
    if (started.error != 0)
        return failed(started.error);
    processInformation.hProcess = started.handle;
    processInformation.dwProcessId = started.pid;
    Platform::SetLastError(0);
    return true;
}

} // namespace Korvex
