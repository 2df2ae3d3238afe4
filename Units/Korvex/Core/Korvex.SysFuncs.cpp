// SPDX-License-Identifier: MIT
#include "Korvex.SysFuncs.h"

#include "Exceptions.h"
#include "RuntimeDir.h"
#include "System.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>

namespace Korvex {

namespace {

std::array<DirStr, 2>& tmpCache()
{
    static std::array<DirStr, 2> cache;
    return cache;
}

[[noreturn]] void raiseLast()
{
    Platform::RaiseLastOSError();
}

} // namespace

DirStr& TempDir()
{
    static DirStr dir;
    return dir;
}

DirStr TmpDir(bool appSubDir, bool killTree)
{
    DirStr& cached = tmpCache()[appSubDir ? 1 : 0];
    if (!PathRules::IsBlank(cached))
        return cached;
    DirStr result = TempDir();
    if (!TDirStrHelper::Exists(result))
        result = TDirStrHelper::Backslash(Platform::RuntimeDir());
    if (appSubDir) {
        const DirStr sub = TDirStrHelper::AppendFile(result, ProgName());
        if (!sub.isEmpty() && QDir().mkpath(sub)) {
            result = TDirStrHelper::Backslash(sub);
            if (killTree)
                KillTree(result, false, true);
        }
    }
    cached = result;
    return result;
}

void ClearTmpDir()
{
    tmpCache() = {};
}

int CreateTmpFile(const PathStr& name, quint32 creationDisposition, bool raiseError)
{
    int flags = O_RDWR | O_CLOEXEC;
    switch (creationDisposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        break;
    }
    const QByteArray native = QFile::encodeName(TPathStrHelper::WindowsName(name));
    const int fd = native.isEmpty() ? (errno = ENOENT, -1) : ::open(native.constData(), flags, 0600);
    if (fd < 0) {
        if (raiseError)
            raiseLast();
        return -1;
    }
    // Removing the name now is what "deleted on close" comes to: the data lives until the
    // last descriptor closes, also when the process dies.
    ::unlink(native.constData());
    return fd;
}

int CreateTmpFileDir(const DirStr& dir, quint32 creationDisposition, bool raiseError)
{
    const PathStr name = PathRules::IsBlank(dir)
        ? PathStr()
        : TDirStrHelper::AppendFile(TDirStrHelper::Backslash(dir), RandomFileName(8, QStringLiteral("$$$")));
    return CreateTmpFile(name, creationDisposition, raiseError);
}

void KillTree(const DirStr& dir, bool removeRoot, bool ignoreErrors)
{
    const QString root = TDirStrHelper::NoBackslash(dir);
    const QByteArray nativeRoot = QFile::encodeName(root);
    struct stat info;
    if (::lstat(nativeRoot.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
        struct stat target;
        if (::stat(nativeRoot.constData(), &target) == 0 && S_ISDIR(target.st_mode)) {
            if (::unlink(nativeRoot.constData()) != 0 && !ignoreErrors)
                raiseLast();
            return;
        }
    }
    // Every entry, hidden ones and folders too; a link to a folder is a folder to FindFirst,
    // and KillTree of it removes the link alone.
    TSearchRec rec;
    const QString folder = root + QLatin1Char('/');
    for (qint32 found = FindFirst(folder + QLatin1Char('*'), 63, rec); found == 0; found = FindNext(rec)) {
        if (rec.Name == QLatin1String(".") || rec.Name == QLatin1String(".."))
            continue;
        const QString path = folder + rec.Name;
        if ((rec.Attr & faDirectory) != 0) {
            KillTree(path, true, ignoreErrors);
        } else if (::unlink(QFile::encodeName(path).constData()) != 0 && !ignoreErrors) {
            raiseLast(); // the search ends with rec
        }
    }
    FindClose(rec);
    if (removeRoot && ::rmdir(nativeRoot.constData()) != 0 && !ignoreErrors)
        raiseLast();
}

DirStr GetFolderPath(int csidl)
{
    QString path;
    switch (csidl) {
    case 0x1A: // the user's roaming application data
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        break;
    case 0x23: // all users' application data
        path = QStringLiteral("/etc/xdg");
        break;
    case 0x20: // the internet cache
        path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        break;
    case 0x1C: // the user's local application data
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case 0x27: // the user's pictures
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        break;
    case 0x05: // the user's documents
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case 0x26: // the program files
        path = QStringLiteral("/opt");
        break;
    default: // no such folder here
        break;
    }
    return TDirStrHelper::Backslash(path);
}

DirStr ProgramFilesDir()
{
    return GetFolderPath(0x26);
}

DirStr ProgramFilesDir32()
{
    return ProgramFilesDir();
}

DirStr ProgramFilesDir64()
{
    return QString(ProgramFilesDir32()).remove(QStringLiteral(" (x86)"));
}

QString ProgName()
{
    return QFileInfo(Platform::ParamStr(0)).completeBaseName();
}

QString UserName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QString MachineName()
{
    return QSysInfo::machineHostName();
}

bool IsRunningAsAdministrator()
{
    return ::geteuid() == 0;
}

QString ErrorMessage(quint32 code)
{
    return Platform::SysErrorMessage(code);
}

quint32 GetTickCount()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return quint32(quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u);
}

void ProcessMessages(int milliseconds)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    QElapsedTimer watch;
    watch.start();
    QCoreApplication::processEvents();
    // The rest of the time in a local loop, which sleeps between events instead of spinning.
    const qint64 left = milliseconds - watch.elapsed();
    if (left > 0) {
        QEventLoop loop;
        QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace Korvex
