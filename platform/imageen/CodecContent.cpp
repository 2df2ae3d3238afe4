// Stands in for the image library's access to the bytes of a picture file.
// SPDX-License-Identifier: MIT
#include "CodecContent.h"

#include "CodecRead.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr qint64 kReleaseStep = 4 * 1024 * 1024;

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

} // namespace

QString FileTooLargeText()
{
    return QStringLiteral("The file is larger than the %1 MiB a picture may take")
        .arg(MaxPictureFileSize() / (1024 * 1024));
}

TPictureContent::TPictureContent(QIODevice* device, qint64 start)
{
    if (auto* buffer = qobject_cast<QBuffer*>(device)) {
        m_bytes = start == 0 ? buffer->data() : buffer->data().mid(start);
        return;
    }
    m_file = qobject_cast<QFile*>(device);
    if (m_file && !m_file->isSequential() && m_file->size() - start > MaxPictureFileSize()) {
        m_error = FileTooLargeText();
        return;
    }
    if (m_file && !m_file->isSequential() && m_file->size() > start) {
        m_map = m_file->map(start, m_file->size() - start);
        if (m_map) {
            m_bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(m_map), qsizetype(m_file->size() - start));
            return;
        }
    }
    // None of the formats is much larger than the picture it holds, so the budget bounds
    // the file too (MaxPictureFileSize).
    if (device->isSequential()) {
        readSequential(device, m_bytes, m_error);
        return;
    }
    device->seek(start);
    if (device->size() - start > MaxPictureFileSize())
        m_error = FileTooLargeText();
    else
        m_bytes = device->readAll();
}

TPictureContent::~TPictureContent()
{
    if (m_map)
        m_file->unmap(m_map);
}

TPageReleaser::TPageReleaser(const QByteArray& mapped)
    : m_base(reinterpret_cast<quintptr>(mapped.constData()))
{
}

void TPageReleaser::passed(qint64 at)
{
    if (at - m_released < kReleaseStep)
        return;
    static const quintptr page = quintptr(::sysconf(_SC_PAGESIZE));
    const quintptr from = (m_base + quintptr(m_released) + page - 1) & ~(page - 1);
    const quintptr to = (m_base + quintptr(at)) & ~(page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    m_released = at;
}

TReleasingBuffer::TReleasingBuffer(const QByteArray& mapped)
    : m_releaser(mapped)
{
}

qint64 TReleasingBuffer::readData(char* data, qint64 maxSize)
{
    const qint64 read = QBuffer::readData(data, maxSize);
    m_releaser.passed(pos() + std::max<qint64>(read, 0));
    return read;
}

} // namespace Platform
