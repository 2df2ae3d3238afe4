// SPDX-License-Identifier: MIT
// The update log: where it lives, how entries are appended, and when it is removed again.
#include "Korvex.AutoUpdate.h"

#include "Debugger.h"
#include "Korvex.Funcs.h"
#include "Korvex.SysFuncs.h"

namespace Korvex {

DirStr BaseDir()
{
    DirStr base = TempDir();
    if (!TDirStrHelper::Exists(base))
        base = TmpDir(false);
    const DirStr dir = TDirStrHelper::AppendFile(base, QStringLiteral("AutoUpdate"));
    return dir.isEmpty() ? dir : TDirStrHelper::Backslash(dir);
}

PathStr LogFile()
{
    return TDirStrHelper::AppendFile(BaseDir(), QStringLiteral("AutoUpdate.LOG"));
}

void LOG(const QString& Msg)
{
    if (Logging == 0xFF)
        Logging = qEnvironmentVariable("Logging").compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
            ? 1
            : 0;
    if (Logging == 1)
        TPathStrHelper::AddLOG(LogFile(), Msg);
    if (Platform::IsDebuggerAttached())
        OutputDebugString(Msg);
}

namespace {

// The minutes part (0 to 59) of the log's age; a time stamp in the future counts as new.
int ageMinutes(const PathStr& log)
{
    const qint64 age = TPathStrHelper::Age(log);
    return age < 0 ? 0 : int(age / 60000 % 60);
}

} // namespace

void ExpireLogAtStart()
{
    const PathStr log = LogFile();
    if (TPathStrHelper::Exists(log) && ageMinutes(log) > 1 && !KRH())
        TPathStrHelper::Delete(log);
}

void RemoveLogAfterCleanUp()
{
    if (!KRH())
        TPathStrHelper::Delete(LogFile());
}

} // namespace Korvex
