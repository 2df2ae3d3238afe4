// Stands in for the image library's access to the bytes of a picture file.
// SPDX-License-Identifier: MIT
#include "CodecContent.h"

#include "CodecRead.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// A pipe or socket read in pieces, so that an endless one stops at the size limit; a writer
// that pauses for a second is taken as done.
bool readSequential(QIODevice* device, QByteArray& bytes, QString& error)
{
    constexpr qint64 kPiece = 1024 * 1024;
    constexpr int kWaitForMoreMs = 1000;
    const qint64 limit = MaxPictureFileSize();
    bytes.clear();
    while (true) {
        const QByteArray piece = device->read(std::min(kPiece, limit + 1 - bytes.size()));
        if (piece.isEmpty() && !device->waitForReadyRead(kWaitForMoreMs))
            break;
        bytes += piece;
        if (bytes.size() > limit) {
            bytes.clear();
            error = FileTooLargeText();
            return false;
        }
    }
    return true;
}

// What tells that a file was written to: its size and both of its times.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size
        && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
        && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Reads a regular file's bytes from start to the end its size gave when the read began, with
// pread on its descriptor (the QFile's own position and buffer stay out of it). One byte more
// is asked for: a file that grew, shrank or was written to meanwhile is refused.
bool readFile(int fd, qint64 start, QByteArray& bytes, QString& error)
{
    struct stat before = {};
    if (::fstat(fd, &before) != 0) {
        error = qt_error_string(errno);
        return false;
    }
    const qint64 size = std::max<qint64>(0, qint64(before.st_size) - start);
    if (size > MaxPictureFileSize()) {
        error = FileTooLargeText();
        return false;
    }
    bytes = QByteArray(qsizetype(size) + 1, Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t read = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(start + done));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            error = qt_error_string(errno);
            bytes.clear();
            return false;
        }
        if (read == 0)
            break;
        done += read;
    }
    struct stat after = {};
    if (done != size || ::fstat(fd, &after) != 0 || !sameFile(before, after)) {
        bytes.clear();
        error = FileChangedText();
        return false;
    }
    bytes.truncate(qsizetype(size));
    return true;
}

} // namespace

QString FileTooLargeText()
{
    return QStringLiteral("The file is larger than the %1 MiB a picture may take")
        .arg(MaxPictureFileSize() / (1024 * 1024));
}

QString FileChangedText()
{
    return QStringLiteral("The file changed while it was read");
}

TPictureContent::TPictureContent(QIODevice* device, qint64 start)
{
    if (auto* buffer = qobject_cast<QBuffer*>(device)) {
        m_bytes = start == 0 ? buffer->data() : buffer->data().mid(start);
        return;
    }
    if (auto* file = qobject_cast<QFile*>(device); file && !file->isSequential() && file->handle() >= 0) {
        readFile(file->handle(), start, m_bytes, m_error);
        return;
    }
    if (device->isSequential()) {
        readSequential(device, m_bytes, m_error);
        return;
    }
    // Any other device with a size: read to its end, within the limit.
    device->seek(start);
    if (device->size() - start > MaxPictureFileSize())
        m_error = FileTooLargeText();
    else
        m_bytes = device->readAll();
}

} // namespace Platform
