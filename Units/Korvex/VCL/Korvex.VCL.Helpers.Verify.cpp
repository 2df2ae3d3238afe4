// SPDX-License-Identifier: MIT
// The checked assertion VERIFY and its five-choice dialog.
#include "Korvex.Funcs.h"
#include "Korvex.Prompts.h"
#include "Korvex.Types.h"
#include "Korvex.VCL.Helpers.h"
#include "Exceptions.h"

namespace Korvex {

QString AssertMsg;
QString AssertFile;
qint32 AssertLine = 0;
const void* AssertAddr = nullptr;
quint32 AssertReply = 0;

void AssertFailure(const QString& message, const QString& filename, qint32 lineNumber, const void* errorAddr)
{
    AssertMsg = message + CRLF + QStringLiteral("(Address ") + PHEX(errorAddr) + CRLF + filename
        + QStringLiteral(", line ") + QString::number(lineNumber) + QLatin1Char(')');
    AssertFile = filename;
    AssertLine = lineNumber;
    AssertAddr = errorAddr;
    AssertReply = Prompt(QStringLiteral("VERIFY failed!"), AssertMsg,
        { QStringLiteral("Abort with Message"), QStringLiteral("Silent Abort"), QStringLiteral("Re-Assert"),
            QStringLiteral("Ignore (Pretend OK)"), QStringLiteral("Continue (Return failure)") },
        3);
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
bool VERIFY(bool condition, const QString& message, std::source_location where)
{
    if (condition)
        return true;
    OutputDebugString(QStringLiteral("Assertion Failed: ") + message);
#if defined(__GNUC__) || defined(__clang__)
    const void* caller = __builtin_extract_return_addr(__builtin_return_address(0));
#else
    const void* caller = nullptr;
#endif
    // The report names the failing call's own source file and line.
    QString file = QString::fromUtf8(where.file_name());
    file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    AssertFailure(message, file, qint32(where.line()), caller);
    switch (AssertReply) {
    case 0:
    case 2:
        throw Platform::EAbort(QStringLiteral("Operation aborted"));
    case 1:
        Abort(message);
    case 3:
        throw Platform::EAssertionFailed(AssertMsg);
    case 4:
        return true;
    case 5:
        return false;
    default:
        throw Platform::Exception(QStringLiteral("Invalid reply: ") + QString::number(AssertReply));
    }
}

} // namespace Korvex
