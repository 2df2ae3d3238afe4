// Stands in for the user's temporary folder: the private runtime folder the program's files live in.
// SPDX-License-Identifier: MIT
#include "RuntimeDir.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

struct CachedFolder
{
    std::mutex lock;
    QString path; // empty until computed or set
    QString problem; // why the rule's folder was not used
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

namespace {

// XDG_RUNTIME_DIR must be the user's own and closed to others: in a folder others may write
// without the sticky bit, they could rename our folder away while we run.
void checkParent(const QString& parent, quint32 uid)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(parent).constData(), &info) == -1)
        failed(QStringLiteral("examine the folder holding"), parent, errno);
    if (info.st_uid != uid)
        throw EOSError(QStringLiteral("The runtime folder \"%1\" (XDG_RUNTIME_DIR) belongs to user %2, not to user %3")
                           .arg(parent)
                           .arg(info.st_uid)
                           .arg(uid),
            EPERM);
    if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0)
        throw EOSError(QStringLiteral("The runtime folder \"%1\" (XDG_RUNTIME_DIR) can be changed by other users (mode %2)")
                           .arg(parent)
                           .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')),
            EPERM);
}

// A fresh folder only this process knows: nobody can have prepared it.
QString freshPrivateDir(quint32 uid)
{
    const QString tmp = qEnvironmentVariable("TMPDIR");
    const QString base = !tmp.isEmpty() && QDir::isAbsolutePath(tmp) ? QDir::cleanPath(tmp) : QStringLiteral("/tmp");
    QByteArray pattern = QFile::encodeName(QStringLiteral("%1/korvex-%2-XXXXXX").arg(base).arg(uid));
    if (!::mkdtemp(pattern.data()))
        failed(QStringLiteral("create"), QFile::decodeName(pattern), errno);
    return QFile::decodeName(pattern);
}

} // namespace

QString ComputeRuntimeDir(QString* problem)
{
    const quint32 uid = quint32(::geteuid());
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = RuntimeDirCandidate(xdg, uid);
    try {
        if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
            checkParent(QDir::cleanPath(xdg), uid);
        EnsurePrivateDir(folder);
        return folder;
    } catch (const EOSError& refused) {
        QString fresh;
        try {
            fresh = freshPrivateDir(uid);
        } catch (const EOSError& alsoFailed) {
            throw EOSError(refused.Message() + QStringLiteral(". ") + alsoFailed.Message(), alsoFailed.ErrorCode());
        }
        if (problem)
            *problem = QStringLiteral("%1. This run uses the new private folder \"%2\" instead and cannot find "
                                      "other running instances of the program.")
                           .arg(refused.Message(), fresh);
        return fresh;
    }
}

QString RuntimeDir()
{
    CachedFolder& c = cache();
    const std::lock_guard guard(c.lock);
    if (c.path.isEmpty()) {
        c.path = ComputeRuntimeDir(&c.problem);
        // A fresh folder serves this run alone: it goes when the program ends.
        if (!c.problem.isEmpty())
            std::atexit([] { QDir(cache().path).removeRecursively(); });
    }
    return c.path;
}

QString RuntimeDirProblem()
{
    RuntimeDir();
    CachedFolder& c = cache();
    const std::lock_guard guard(c.lock);
    return c.problem;
}

void SetRuntimeDir(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        throw EArgumentException(
            QStringLiteral("The runtime folder must be an absolute path: \"%1\"").arg(path));
    CachedFolder& c = cache();
    const std::lock_guard guard(c.lock);
    c.path = QDir::cleanPath(path);
    c.problem.clear();
}

} // namespace Platform
