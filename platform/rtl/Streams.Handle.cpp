// Stands in for the run-time library's handle and file streams, over POSIX file descriptors.
// SPDX-License-Identifier: MIT
#include "Streams.h"

#include "Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

QIODevice::OpenMode accessModeOf(int handle)
{
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags == -1)
        RaiseLastOSError();
    switch (flags & O_ACCMODE) {
    case O_RDONLY:
        return QIODevice::ReadOnly;
    case O_WRONLY:
        return QIODevice::WriteOnly;
    default:
        return QIODevice::ReadWrite;
    }
}

// Opens fileName by the TFileStream mode and answers the descriptor, or raises the open or
// create error with the system's text.
int openFile(const QString& fileName, quint16 mode)
{
    const bool create = (mode & fmCreate) == fmCreate;
    int flags = O_CLOEXEC;
    if (create) {
        flags |= O_RDWR | O_CREAT | ((mode & fmExclusive) ? O_EXCL : O_TRUNC);
    } else {
        switch (mode & 0x0003) {
        case fmOpenWrite:
            flags |= O_WRONLY;
            break;
        case fmOpenReadWrite:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
            break;
        }
    }

    const QByteArray path = QFile::encodeName(fileName);
    int handle = -1;
    do {
        handle = ::open(path.constData(), flags, 0666);
    } while (handle == -1 && errno == EINTR);

    int error = handle == -1 ? errno : 0;
    if (handle != -1) {
        struct stat info = {};
        if (::fstat(handle, &info) == -1)
            error = errno;
        else if (S_ISDIR(info.st_mode))
            error = EISDIR;
        if (error != 0)
            ::close(handle);
    }
    if (error == 0)
        return handle;

    const QString fullName = QFileInfo(fileName).absoluteFilePath();
    const QString system = SysErrorMessage(quint32(error));
    if (create)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fullName, system));
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fullName, system));
}

} // namespace

THandleStream::THandleStream(int handle)
    : THandleStream(handle, HandleOwnership::Borrowed)
{
}

THandleStream::THandleStream(int handle, HandleOwnership ownership)
    : TStream(std::make_unique<QFile>())
    , m_handle(handle)
    , m_owned(ownership == HandleOwnership::Owned)
{
    try {
        // Unbuffered: every Read, Write and Seek reaches the descriptor at once, so its offset
        // and the file's contents are what the stream says, for other users of the file too.
        auto* file = static_cast<QFile*>(Device());
        const QIODevice::OpenMode access = accessModeOf(handle);
        if (!file->open(handle, access | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            throw EStreamError(
                QStringLiteral("Cannot use handle %1 as a stream. %2").arg(handle).arg(file->errorString()));
    } catch (...) {
        if (m_owned && handle >= 0)
            ::close(handle);
        throw;
    }
}

THandleStream::~THandleStream()
{
    Device()->close();
    if (m_owned)
        ::close(m_handle);
}

QString THandleStream::ClassName() const
{
    return QStringLiteral("THandleStream");
}

TFileStream::TFileStream(const QString& fileName, quint16 mode)
    : THandleStream(openFile(fileName, mode), HandleOwnership::Owned)
    , m_fileName(fileName)
{
}

QString TFileStream::ClassName() const
{
    return QStringLiteral("TFileStream");
}

} // namespace Platform
