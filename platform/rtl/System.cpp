// Stands in for the run-time library's process parameters: ParamStr, ParamCount, the command line.
// SPDX-License-Identifier: MIT
#include "System.h"

#include <QFile>

#include <mutex>
#include <unistd.h>

namespace Platform {

namespace {

struct ProcessParameters
{
    std::mutex lock;
    QStringList arguments;
    QString executable; // empty until known
};

ProcessParameters& parameters()
{
    static ProcessParameters instance;
    return instance;
}

QString readExecutablePath()
{
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return {};
        if (length < buffer.size())
            return QFile::decodeName(buffer.left(length));
        buffer.resize(buffer.size() * 2);
    }
}

// Called with the lock held.
QString executablePath(ProcessParameters& p)
{
    if (p.executable.isEmpty()) {
        p.executable = readExecutablePath();
        if (p.executable.isEmpty() && !p.arguments.isEmpty())
            p.executable = p.arguments.constFirst();
    }
    return p.executable;
}

} // namespace

void SetProcessArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; argv && i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i] ? argv[i] : ""));

    ProcessParameters& p = parameters();
    const std::lock_guard guard(p.lock);
    p.arguments = arguments;
    p.executable.clear();
    executablePath(p);
}

QStringList ProcessArguments()
{
    ProcessParameters& p = parameters();
    const std::lock_guard guard(p.lock);
    return p.arguments;
}

int ParamCount()
{
    ProcessParameters& p = parameters();
    const std::lock_guard guard(p.lock);
    return qMax(0, int(p.arguments.size()) - 1);
}

QString ParamStr(int index)
{
    ProcessParameters& p = parameters();
    const std::lock_guard guard(p.lock);
    if (index == 0)
        return executablePath(p);
    return index > 0 && index < p.arguments.size() ? p.arguments.at(index) : QString();
}

QString ProcessCommandLineText()
{
    return CommandLineText(ProcessArguments());
}

QString CommandLineText(const QStringList& arguments)
{
    QStringList parts;
    parts.reserve(arguments.size());
    for (const QString& argument : arguments) {
        const bool quote = argument.isEmpty() || argument.contains(u' ') || argument.contains(u'\t');
        parts.append(quote ? u'"' + argument + u'"' : argument);
    }
    return parts.join(u' ');
}

} // namespace Platform
