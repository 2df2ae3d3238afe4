// SPDX-License-Identifier: MIT
// The started program of the process tests. Run under another name (a link called xdg-open,
// pkexec or firefox) it records its name and arguments as one JSON line appended to the file
// $SPAWN_RECORD and ends with 0. Otherwise the first argument is the mode:
//   exit N               ends with code N
//   sleep MS             ends with 0 after MS milliseconds
//   flood BYTES          writes BYTES bytes to its output and as many to its errors, ends with 0
//   args FILE [args...]  writes its arguments as a JSON array to FILE
//   orphan MS            starts a process that ends after MS milliseconds (not the caller's
//                        child), prints its id and ends at once
//   whoami FILE          writes a JSON object: uid, gid, groups, cwd and the environment
//   traced MODE ...      runs itself with MODE ... under a tracer (ptrace), its exit code passed on
//   debugging            prints "present X" twice (TestIfDebuggerIsPresent), then "level L"
//                        (StdDefineDebugLevel with a shown main window); the question and the
//                        menu print "ask Q" and "menu", answered by $SPAWN_ANSWER ("1"/"0")
//   log MSG              LOG(MSG); what reaches the debugger output is printed as "debugger MSG"
#include "Korvex.AutoUpdate.h"
#include "Korvex.CommandLine.h"
#include "Korvex.Debugging.h"
#include "System.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>
#include <string>

#include <grp.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QStringList arguments(int argc, char** argv, int from)
{
    QStringList args;
    for (int i = from; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));
    return args;
}

void writeJson(const QString& fileName, const QJsonDocument& document)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly))
        file.write(document.toJson(QJsonDocument::Compact));
}

int record(int argc, char** argv)
{
    QJsonArray entry { QFileInfo(QString::fromUtf8(argv[0])).fileName() };
    for (const QString& arg : arguments(argc, argv, 1))
        entry.append(arg);
    QFile file(qEnvironmentVariable("SPAWN_RECORD"));
    if (!file.open(QIODevice::Append))
        return 1;
    file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
    return 0;
}

int flood(qint64 bytes)
{
    const std::string block(65536, 'x');
    for (qint64 done = 0; done < bytes; done += qint64(block.size())) {
        const size_t part = size_t(qMin<qint64>(qint64(block.size()), bytes - done));
        std::fwrite(block.data(), 1, part, stdout);
        std::fwrite(block.data(), 1, part, stderr);
    }
    return 0;
}

int orphan(int ms)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        QThread::msleep(ulong(ms));
        ::_exit(7);
    }
    say(QString::number(child));
    return 0;
}

int whoami(const QString& fileName)
{
    QJsonArray groups;
    gid_t list[256];
    const int count = ::getgroups(256, list);
    for (int i = 0; i < count; ++i)
        groups.append(qint64(list[i]));
    QJsonObject environment;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        environment.insert(name, env.value(name));
    writeJson(fileName,
        QJsonDocument(QJsonObject { { QStringLiteral("uid"), qint64(::getuid()) },
            { QStringLiteral("gid"), qint64(::getgid()) }, { QStringLiteral("groups"), groups },
            { QStringLiteral("cwd"), QDir::currentPath() }, { QStringLiteral("env"), environment } }));
    return 0;
}

// Runs argv[0] with the rest of the arguments as a traced child, letting every signal through.
int traced(int argc, char** argv)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        std::vector<char*> args { argv[0] };
        for (int i = 2; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv(argv[0], args.data());
        ::_exit(127);
    }
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, 0) < 0)
            return 127;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            return 128 + WTERMSIG(status);
        const int sig = WSTOPSIG(status);
        ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(quintptr(sig == SIGTRAP ? 0 : sig)));
    }
}

int debugging(int argc, char** argv)
{
    using namespace Korvex;
    Platform::SetProcessArguments(argc, argv);
    InitCommandLine();
    InitDebugging();
    const bool answer = qEnvironmentVariable("SPAWN_ANSWER") == QLatin1String("1");
    ConfirmQuestion = [answer](const QString& question) {
        say(QStringLiteral("ask ") + question);
        return answer;
    };
    ChooseDebugLevel = [] {
        say(QStringLiteral("menu"));
        return dlDetail;
    };
    MainFormShown = [] { return true; };
    for (int i = 0; i < 2; ++i)
        say(TestIfDebuggerIsPresent() ? QStringLiteral("present true") : QStringLiteral("present false"));
    say(QStringLiteral("level ") + TDebugLevelHelper::ToString(StdDefineDebugLevel()));
    return 0;
}

int log(const QString& message)
{
    Korvex::Types::OutputDebugString = [](const QString& text) { say(QStringLiteral("debugger ") + text); };
    Korvex::LOG(message);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (QFileInfo(QString::fromUtf8(argv[0])).fileName() != QLatin1String("spawn_helper"))
        return record(argc, argv);
    const QString mode = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    const QString value = argc > 2 ? QString::fromUtf8(argv[2]) : QString();
    if (mode == QLatin1String("exit"))
        return value.toInt();
    if (mode == QLatin1String("sleep")) {
        QThread::msleep(value.toULong());
        return 0;
    }
    if (mode == QLatin1String("flood"))
        return flood(value.toLongLong());
    if (mode == QLatin1String("args")) {
        writeJson(value, QJsonDocument(QJsonArray::fromStringList(arguments(argc, argv, 3))));
        return 0;
    }
    if (mode == QLatin1String("orphan"))
        return orphan(value.toInt());
    if (mode == QLatin1String("whoami"))
        return whoami(value);
    if (mode == QLatin1String("traced"))
        return traced(argc, argv);
    if (mode == QLatin1String("log"))
        return log(value);
    if (mode == QLatin1String("debugging"))
        return debugging(argc, argv);
    return 64;
}
