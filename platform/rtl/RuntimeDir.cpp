// Stands in for the user's temporary folder: the private runtime folder the program's files live in.
// SPDX-License-Identifier: MIT
#include "RuntimeDir.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

struct CachedFolder
{
    std::mutex lock;
    QString path; // empty until computed or set
};

CachedFolder& cache()
{
    static CachedFolder instance;
    return instance;
}

[[noreturn]] void refuse(const QString& path, const QString& what, int code)
{
    throw EOSError(QStringLiteral("The private folder \"%1\" %2").arg(path, what), quint32(code));
}

[[noreturn]] void failed(const QString& action, const QString& path, int code)
{
    throw EOSError(QStringLiteral("Cannot %1 the private folder \"%2\". %3")
                       .arg(action, path, SysErrorMessage(quint32(code))),
        quint32(code));
}

} // namespace

QString RuntimeDirCandidate(const QString& xdgRuntimeDir, quint32 uid)
{
    if (!xdgRuntimeDir.isEmpty() && QDir::isAbsolutePath(xdgRuntimeDir))
        return QDir::cleanPath(xdgRuntimeDir + QStringLiteral("/korvex"));
    return QStringLiteral("/tmp/korvex-%1").arg(uid);
}

void EnsurePrivateDir(const QString& path, quint32 ownerUid)
{
    const QByteArray name = QFile::encodeName(path);
    bool created = ::mkdir(name.constData(), 0700) == 0;
    if (!created && errno != EEXIST)
        failed(QStringLiteral("create"), path, errno);

    // The checks run on the opened folder itself, so nothing can be swapped in between them;
    // O_NOFOLLOW refuses a link in the last place of the path.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1) {
        const int error = errno;
        // Linux answers ELOOP or ENOTDIR for a link, depending on its target; ask the entry.
        struct stat entry = {};
        if (::lstat(name.constData(), &entry) == 0) {
            if (S_ISLNK(entry.st_mode))
                refuse(path, QStringLiteral("is a symbolic link"), ELOOP);
            if (!S_ISDIR(entry.st_mode))
                refuse(path, QStringLiteral("is not a folder"), ENOTDIR);
        }
        failed(QStringLiteral("open"), path, error);
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });

    struct stat info = {};
    if (::fstat(fd, &info) == -1)
        failed(QStringLiteral("examine"), path, errno);
    if (info.st_uid != ownerUid)
        refuse(
            path, QStringLiteral("belongs to user %1, not to user %2").arg(info.st_uid).arg(ownerUid), EPERM);
    // A folder just made may have lost bits to the umask; one found must already be private.
    if (created && (info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) == -1)
        failed(QStringLiteral("protect"), path, errno);
    else if (!created && (info.st_mode & 0777) != 0700)
        refuse(path,
            QStringLiteral("has mode %1, not 0700").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')), EPERM);
}

void EnsurePrivateDir(const QString& path)
{
    EnsurePrivateDir(path, quint32(::geteuid()));
}

QString ComputeRuntimeDir()
{
    const QString folder = RuntimeDirCandidate(qEnvironmentVariable("XDG_RUNTIME_DIR"), quint32(::geteuid()));
    EnsurePrivateDir(folder);
    return folder;
}

QString RuntimeDir()
{
    CachedFolder& c = cache();
    const std::lock_guard guard(c.lock);
    if (c.path.isEmpty())
        c.path = ComputeRuntimeDir();
    return c.path;
}

void SetRuntimeDir(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        throw EArgumentException(
            QStringLiteral("The runtime folder must be an absolute path: \"%1\"").arg(path));
    CachedFolder& c = cache();
    const std::lock_guard guard(c.lock);
    c.path = QDir::cleanPath(path);
}

} // namespace Platform
