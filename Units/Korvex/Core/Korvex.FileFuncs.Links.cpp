// SPDX-License-Identifier: MIT
// True names through links, streams that own their descriptor, the stack of current folders.
#include "Korvex.FileFuncs.h"

#include "Exceptions.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Korvex {

using namespace PathRules;

namespace {

// Folder (comparison form, trailing separator) -> the same folder with its links resolved.
struct TLinkCache
{
    QMutex lock;
    QHash<QString, QString> folders;
};

TLinkCache& linkCache()
{
    static TLinkCache cache;
    return cache;
}

std::unique_ptr<QStringList>& dirStack()
{
    static std::unique_ptr<QStringList> stack;
    return stack;
}

void changeDir(const QString& dir)
{
    if (::chdir(QFile::encodeName(dir).constData()) != 0) {
        const int code = errno;
        throw Platform::EInOutError(Platform::SysErrorMessage(quint32(code)), code);
    }
}

int openFlags(quint32 desiredAccess, quint32 creationDisposition)
{
    int flags = O_CLOEXEC;
    const bool read = desiredAccess & GENERIC_READ;
    const bool write = desiredAccess & GENERIC_WRITE;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (creationDisposition) {
    case CREATE_NEW:
        return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
        return flags | O_CREAT | O_TRUNC;
    case OPEN_ALWAYS:
        return flags | O_CREAT;
    case TRUNCATE_EXISTING:
        return flags | O_TRUNC;
    default:
        return flags;
    }
}

} // namespace

std::unique_ptr<TOwnedHandleStream> OpenFileStream(
    const QString& name, quint32 desiredAccess, quint32 creationDisposition, bool raiseError)
{
    const QString full = TPathStrHelper::FullName(name);
    const QByteArray target = QFile::encodeName(TPathStrHelper::WindowsName(TrueName(full)));
    const int flags = openFlags(desiredAccess, creationDisposition);
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        int error = 0;
        const int fd = ::open(target.constData(), flags, 0666);
        if (fd >= 0) {
            struct stat info;
            if (::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode))
                return std::make_unique<TOwnedHandleStream>(fd);
            ::close(fd);
            error = EISDIR;
        } else {
            error = errno;
        }
        // A missing file or folder will not appear by waiting; anything else (a busy or
        // locked file) may pass.
        if (error == ENOENT || error == ENOTDIR || attempt == attempts) {
            if (!raiseError)
                return nullptr;
            throw Platform::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                                            .arg(full, Platform::SysErrorMessage(quint32(error))));
        }
        QThread::msleep(200);
    }
}

std::unique_ptr<TOwnedHandleStream> OpenFileStreamRO(const QString& name, quint32 creationDisposition)
{
    return OpenFileStream(name, GENERIC_READ, creationDisposition, true);
}

std::unique_ptr<TOwnedHandleStream> OpenOrCreateFileStream(const QString& name, bool truncate)
{
    std::unique_ptr<TOwnedHandleStream> stream
        = OpenFileStream(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true);
    if (truncate)
        stream->SetSize(0);
    else
        stream->Seek(0, Platform::soFromEnd);
    return stream;
}

QString TrueName(const QString& name)
{
    if (IsBlank(name))
        return QString();
    return TDirStrHelper::AppendFile(
        TruePath(TPathStrHelper::PathOnly(name)), TPathStrHelper::NameOnly(name));
}

QString TruePath(const DirStr& dir)
{
    TLinkCache& cache = linkCache();
    const QMutexLocker locker(&cache.lock);
    const DirStr full = TDirStrHelper::FullPath(dir);
    const auto found = cache.folders.constFind(FileNameCompareStr(full));
    if (found != cache.folders.constEnd())
        return *found;
    DirStr resolved;
    QString rest = full;
    while (!IsBlank(rest)) {
        const qsizetype delim = rest.indexOf(PathDelim());
        const QString part = delim < 0 ? rest : rest.left(delim + 1);
        resolved += part;
        rest.remove(0, part.size());
        const QString key = FileNameCompareStr(resolved);
        if (!cache.folders.contains(key)) {
            QString target;
            if (IsJunctionPoint(resolved))
                target = JunctionTarget(resolved);
            else if (IsSymbolicLink(resolved))
                target = TDirStrHelper::Backslash(FinalSymLinkTarget(resolved));
            // A link whose target is gone keeps its own name.
            cache.folders.insert(key, target.isEmpty() ? resolved : target);
        }
        resolved = cache.folders.value(key);
    }
    cache.folders.insert(FileNameCompareStr(full), resolved);
    return resolved;
}

bool IsJunctionPoint(const DirStr& dir)
{
    return FileAttr(TDirStrHelper::NoBackslash(dir)) & faReparsePoint;
}

QString JunctionTarget(const DirStr& dir)
{
    if (!DirExists(dir))
        return QString();
    const QString target = QFile::symLinkTarget(TDirStrHelper::NoBackslash(dir));
    return TDirStrHelper::Backslash(target.isEmpty() ? TDirStrHelper::FullPath(dir) : target);
}

bool IsSymbolicLink(const QString& name)
{
    return !SameFileName(SymLinkTarget(name), name);
}

QString SymLinkTarget(const QString& name)
{
    // The recorded target, made absolute against the link's folder.
    const QString target = QFile::symLinkTarget(TDirStrHelper::NoBackslash(name));
    return target.isEmpty() ? name : target;
}

QString FinalSymLinkTarget(const QString& name)
{
    QString current = name;
    QStringList visited;
    while (IsSymbolicLink(current)) {
        const QString key = FileNameCompareStr(current);
        if (visited.contains(key))
            return name;
        visited.append(key);
        current = SymLinkTarget(current);
        if (!FileExists(name))
            return name;
    }
    return current;
}

void PUSHD(const DirStr& dir)
{
    std::unique_ptr<QStringList>& stack = dirStack();
    if (!stack)
        stack = std::make_unique<QStringList>();
    const QString current = CurrDir();
    stack->append(current);
    if (IsBlank(dir)) {
        stack->append(current);
        return;
    }
    stack->append(CurrDir(TDirStrHelper::Drive(TDirStrHelper::FullPath(dir))));
    try {
        changeDir(TDirStrHelper::NoBackslash(dir));
    } catch (...) {
        // Nothing changed: the POPD that will not follow must not find these entries.
        stack->removeLast();
        stack->removeLast();
        throw;
    }
}

void POPD()
{
    std::unique_ptr<QStringList>& stack = dirStack();
    for (int i = 0; i < 2 && stack && !stack->isEmpty(); ++i)
        changeDir(stack->takeLast());
    if (stack && stack->isEmpty())
        stack.reset();
}

} // namespace Korvex
