// SPDX-License-Identifier: MIT
// Starting a program as the desktop's user from an elevated process. pkexec clears the
// environment, so the user's desktop session travels from the asking side in a file of its
// private runtime folder; the elevated side never guesses it.
#include "Korvex.Spawn.Program.h"
#include "Korvex.Spawn.h"

#include "Exceptions.h"
#include "LastError.h"
#include "Processes.h"
#include "RuntimeDir.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvex {

namespace {

// What a desktop program needs of its session.
const QStringList& sessionVariables()
{
    static const QStringList names = {
        QStringLiteral("DISPLAY"),
        QStringLiteral("XAUTHORITY"),
        QStringLiteral("WAYLAND_DISPLAY"),
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("XDG_RUNTIME_DIR"),
        QStringLiteral("XDG_SESSION_TYPE"),
        QStringLiteral("XDG_CURRENT_DESKTOP"),
        QStringLiteral("XDG_SESSION_DESKTOP"),
        QStringLiteral("DESKTOP_SESSION"),
        QStringLiteral("XDG_CONFIG_HOME"),
        QStringLiteral("XDG_DATA_HOME"),
        QStringLiteral("XDG_CACHE_HOME"),
        QStringLiteral("LANG"),
        QStringLiteral("LANGUAGE"),
        QStringLiteral("LC_ALL"),
    };
    return names;
}

constexpr qint64 kMaxSessionFile = qint64(64) * 1024;

// The session file's entries, when it belongs to uid and nobody else may read or change it.
bool readSession(uid_t uid, QStringList& entries, int& error)
{
    const QByteArray name = QFile::encodeName(ElevationSessionFile());
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat info
    {
    };
    QByteArray text;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0
        || info.st_size > kMaxSessionFile) {
        error = EPERM;
    } else {
        text.resize(qsizetype(info.st_size));
        error = ::read(fd, text.data(), size_t(text.size())) == ssize_t(text.size()) ? 0 : EIO;
    }
    ::close(fd);
    if (error != 0)
        return false;
    for (const QByteArray& line : text.split('\n')) {
        const QString entry = QString::fromUtf8(line);
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0 && sessionVariables().contains(entry.left(equals)))
            entries.append(entry);
    }
    return true;
}

// The asking user from PKEXEC_UID, else SUDO_UID; false for none or root itself.
bool askingUser(uid_t& uid)
{
    for (const char* name : { "PKEXEC_UID", "SUDO_UID" }) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        bool ok = false;
        const uint parsed = value.toUInt(&ok);
        if (!ok || parsed == 0)
            return false;
        uid = uid_t(parsed);
        return true;
    }
    return false;
}

bool describeUser(uid_t uid, Platform::TProcessUser& user, QStringList& environment, int& error)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (!found) {
        error = error != 0 ? error : ENOENT;
        return false;
    }
    user.uid = entry.pw_uid;
    user.gid = entry.pw_gid;
    int count = 64;
    user.groups.resize(size_t(count));
    while (::getgrouplist(entry.pw_name, entry.pw_gid, user.groups.data(), &count) < 0)
        user.groups.resize(size_t(count));
    user.groups.resize(size_t(count));
    const QString name = QString::fromLocal8Bit(entry.pw_name);
    environment = QStringList {
        QStringLiteral("HOME=") + QFile::decodeName(entry.pw_dir),
        QStringLiteral("USER=") + name,
        QStringLiteral("LOGNAME=") + name,
        QStringLiteral("SHELL=") + QFile::decodeName(entry.pw_shell),
        QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
    };
    return true;
}

} // namespace

QString ElevationSessionFile()
{
    return Platform::RuntimeDir() + QStringLiteral("/elevation-session");
}

bool SaveElevationSession()
{
    QByteArray text;
    for (const QString& name : sessionVariables()) {
        const QString value = qEnvironmentVariable(name.toLatin1().constData());
        if (!value.isEmpty() && !value.contains(QLatin1Char('\n')))
            text += (name + QLatin1Char('=') + value).toUtf8() + '\n';
    }
    QString path;
    try {
        path = ElevationSessionFile();
    } catch (const Platform::Exception&) {
        // No private runtime folder to hand the session over in.
        Platform::SetLastError(EACCES);
        return false;
    }
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(text) == text.size() && file.commit();
    if (!saved)
        Platform::SetLastError(EACCES);
    return saved;
}

bool TryRunUnelevated(const QString& Prog, const QString& Params, const QString& StartupDir)
{
    uid_t uid = 0;
    if (::geteuid() != 0 || !askingUser(uid)) {
        Platform::SetLastError(EPERM);
        return false;
    }
    Platform::TProcessStart start;
    Platform::TProcessUser user;
    QStringList environment;
    int error = 0;
    if (!describeUser(uid, user, environment, error) || !readSession(uid, environment, error)) {
        Platform::SetLastError(quint32(error));
        return false;
    }
    start.program = ResolveProgram(Prog, error);
    if (error != 0) {
        Platform::SetLastError(quint32(error));
        return false;
    }
    start.arguments = SplitParams(Params);
    start.workingDir = StartupDir.isEmpty() ? QDir::currentPath() : StartupDir;
    start.environment = environment;
    start.user = user;
    const Platform::TProcessStarted started = Platform::StartProcess(start);
    if (started.error != 0) {
        Platform::SetLastError(quint32(started.error));
        return false;
    }
    return true;
}

} // namespace Korvex
