// Stands in for the system's process creation, process handles and process waits.
// SPDX-License-Identifier: MIT
#include "Processes.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace Platform {

namespace {

// Everything exec needs, made before fork: the child may only make async-signal-safe calls.
struct TExecImage
{
    std::string program;
    std::string workingDir;
    std::vector<std::string> argStore;
    std::vector<std::string> envStore;
    std::vector<char*> argv;
    std::vector<char*> envp;
    bool useOwnEnvironment = false;

    explicit TExecImage(const TProcessStart& start)
        : program(QFile::encodeName(start.program).toStdString())
        , workingDir(QFile::encodeName(start.workingDir).toStdString())
    {
        argStore.push_back(program);
        for (const QString& arg : start.arguments)
            argStore.push_back(arg.toStdString());
        for (std::string& arg : argStore)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        useOwnEnvironment = start.environment.has_value();
        if (useOwnEnvironment) {
            for (const QString& entry : *start.environment)
                envStore.push_back(entry.toStdString());
            for (std::string& entry : envStore)
                envp.push_back(entry.data());
            envp.push_back(nullptr);
        }
    }
};

// Messages of the children through the status pipe; each is one write below PIPE_BUF, so
// writes of the two children never interleave.
constexpr char kPidMessage = 'P';
constexpr char kErrorMessage = 'E';

void sendError(int pipe, int error)
{
    char message[1 + sizeof(int)];
    message[0] = kErrorMessage;
    std::memcpy(message + 1, &error, sizeof error);
    (void)!::write(pipe, message, sizeof message);
}

// In the child: reports the failed step's errno and ends.
[[noreturn]] void failChild(int pipe)
{
    sendError(pipe, errno);
    ::_exit(127);
}

// In the child: prepares the process and replaces it by the program; returns only on failure.
[[noreturn]] void execChild(const TExecImage& image, const TProcessStart& start, int statusPipe)
{
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction standard
    {
    };
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
    ::sigaction(SIGCHLD, &standard, nullptr);
    if (start.hidden) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
            failChild(statusPipe);
    }
    ::setsid();
    if (start.user) {
        const TProcessUser& user = *start.user;
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0
            || ::setuid(user.uid) != 0)
            failChild(statusPipe);
    }
    if (!image.workingDir.empty() && ::chdir(image.workingDir.c_str()) != 0)
        failChild(statusPipe);
    // Descriptors this process opened without close-on-exec stay out of the program.
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    ::execve(image.program.c_str(), image.argv.data(), image.useOwnEnvironment ? image.envp.data() : environ);
    failChild(statusPipe);
}

// Reads the children's messages until every writer is gone (exec closes the pipe).
void readStatus(int pipe, qint64& pid, int& error)
{
    char buffer[64];
    std::string messages;
    for (;;) {
        const ssize_t got = ::read(pipe, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        messages.append(buffer, size_t(got));
    }
    for (size_t at = 0; at < messages.size();) {
        if (messages[at] == kPidMessage && at + 1 + sizeof(pid_t) <= messages.size()) {
            pid_t value = 0;
            std::memcpy(&value, messages.data() + at + 1, sizeof value);
            pid = value;
            at += 1 + sizeof value;
        } else if (messages[at] == kErrorMessage && at + 1 + sizeof(int) <= messages.size()) {
            std::memcpy(&error, messages.data() + at + 1, sizeof error);
            at += 1 + sizeof error;
        } else {
            break;
        }
    }
}

void reap(pid_t pid)
{
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
}

} // namespace

TProcessStarted StartProcess(const TProcessStart& start)
{
    TProcessStarted result;
    const TExecImage image(start);
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        result.error = errno;
        return result;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        result.error = errno;
        ::close(status[0]);
        ::close(status[1]);
        return result;
    }
    if (child == 0) {
        ::close(status[0]);
        if (start.keepHandle)
            execChild(image, start, status[1]);
        // Detached: a second child runs the program and this one ends at once, so the
        // program is the system's to reap. _Fork runs no fork handlers, which a child of a
        // threaded process must not run.
        const pid_t grandchild = ::_Fork();
        if (grandchild == 0)
            execChild(image, start, status[1]);
        if (grandchild < 0) {
            sendError(status[1], errno);
        } else {
            char message[1 + sizeof(pid_t)];
            message[0] = kPidMessage;
            std::memcpy(message + 1, &grandchild, sizeof grandchild);
            (void)!::write(status[1], message, sizeof message);
        }
        ::_exit(0);
    }
    ::close(status[1]);
    qint64 pid = start.keepHandle ? child : 0;
    int error = 0;
    readStatus(status[0], pid, error);
    ::close(status[0]);
    if (!start.keepHandle || error != 0)
        reap(child);
    if (error != 0) {
        result.error = error;
        return result;
    }
    if (start.keepHandle) {
        // The child cannot be gone yet (nobody has waited for it), so the handle is its own.
        const int handle = OpenProcess(child);
        if (handle < 0) {
            result.error = errno;
            ::kill(child, SIGKILL);
            reap(child);
            return result;
        }
        result.handle = handle;
    }
    result.pid = pid;
    return result;
}

int OpenProcess(qint64 pid)
{
    if (pid <= 0) {
        errno = ESRCH;
        return -1;
    }
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
}

void CloseProcessHandle(int handle)
{
    if (handle > 0)
        ::close(handle);
}

bool WaitForProcess(int handle, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int left = timeoutMs < 0 ? -1 : int(qMax<qint64>(0, timeoutMs - waited.elapsed()));
        pollfd entry { handle, POLLIN, 0 };
        const int ready = ::poll(&entry, 1, left);
        if (ready > 0) {
            if (entry.revents & POLLNVAL) {
                errno = EBADF;
                return false;
            }
            return true;
        }
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

TExitState GetExitCode(int handle, qint32& exitCode)
{
    siginfo_t info {};
    int done;
    do {
        done = ::waitid(idtype_t(P_PIDFD), id_t(handle), &info, WEXITED | WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done < 0)
        return TExitState::Unknown;
    if (info.si_pid == 0)
        return TExitState::Running;
    exitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return TExitState::Exited;
}

bool TerminateProcess(int handle)
{
    return ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0u) == 0;
}

} // namespace Platform
