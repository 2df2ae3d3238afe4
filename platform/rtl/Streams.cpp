// Stands in for the run-time library's stream base class (TStream) and a stream over any device.
// SPDX-License-Identifier: MIT
#include "Streams.h"

#include "Exceptions.h"

#include <QBuffer>
#include <QFileDevice>

#include <limits>

namespace Platform {

namespace {

// Copies go through a block of at most this many bytes.
constexpr qint64 CopyBlockSize = 1 << 20;

[[noreturn]] void readError()
{
    throw EReadError(QStringLiteral("Stream read error"));
}

[[noreturn]] void writeError()
{
    throw EWriteError(QStringLiteral("Stream write error"));
}

} // namespace

TStream::TStream(std::unique_ptr<QIODevice> device)
    : m_ownedDevice(std::move(device))
    , m_device(m_ownedDevice.get())
{
}

TStream::TStream(QIODevice& device)
    : m_device(&device)
{
}

TStream::~TStream() = default;

QString TStream::ClassName() const
{
    return QStringLiteral("TStream");
}

qint64 TStream::Read(void* buffer, qint64 count)
{
    if (count <= 0 || !m_device->isReadable())
        return 0;
    const qint64 done = m_device->read(static_cast<char*>(buffer), count);
    return done > 0 ? done : 0;
}

qint64 TStream::Write(const void* buffer, qint64 count)
{
    if (count <= 0 || !m_device->isWritable())
        return 0;
    const qint64 done = m_device->write(static_cast<const char*>(buffer), count);
    return done > 0 ? done : 0;
}

qint64 TStream::Seek(qint64 offset, TSeekOrigin origin)
{
    qint64 base = 0;
    switch (origin) {
    case soFromBeginning:
        break;
    case soFromCurrent:
        base = m_device->pos();
        break;
    case soFromEnd:
        base = m_device->size();
        break;
    default:
        return -1;
    }
    if (offset > 0 && base > std::numeric_limits<qint64>::max() - offset)
        return -1;
    const qint64 target = base + offset;
    if (target < 0)
        return -1;
    if (target == m_device->pos())
        return target;
    if (m_device->isSequential() || !m_device->seek(target))
        return -1;
    return m_device->pos();
}

qint64 TStream::Position() const
{
    return m_device->pos();
}

void TStream::SetPosition(qint64 position)
{
    Seek(position, soFromBeginning);
}

qint64 TStream::Size() const
{
    return m_device->size();
}

void TStream::SetSize(qint64 size)
{
    if (size < 0)
        throw EStreamError(QStringLiteral("Invalid stream size %1").arg(size));
    const qint64 position = m_device->pos();
    if (auto* file = qobject_cast<QFileDevice*>(m_device)) {
        // QFileDevice::resize already moves a position past the new end to the end.
        if (!file->resize(size))
            throw EStreamError(
                QStringLiteral("Cannot change the size of the stream. %1").arg(file->errorString()));
        return;
    }
    if (auto* buffer = qobject_cast<QBuffer*>(m_device)) {
        buffer->buffer().resize(size, 0);
        if (position > size)
            buffer->seek(size);
        return;
    }
    throw EStreamError(QStringLiteral("The size of a %1 cannot be changed").arg(ClassName()));
}

void TStream::ReadBuffer(void* buffer, qint64 count)
{
    if (count < 0)
        readError();
    auto* at = static_cast<char*>(buffer);
    while (count > 0) {
        const qint64 done = Read(at, count);
        if (done <= 0)
            readError();
        at += done;
        count -= done;
    }
}

void TStream::WriteBuffer(const void* buffer, qint64 count)
{
    if (count < 0)
        writeError();
    const auto* at = static_cast<const char*>(buffer);
    while (count > 0) {
        const qint64 done = Write(at, count);
        if (done <= 0)
            writeError();
        at += done;
        count -= done;
    }
}

QByteArray TStream::ReadBytes(qint64 count)
{
    if (count <= 0)
        return {};
    // Not more than the stream can hold from here, so a huge count does not allocate blindly.
    if (!m_device->isSequential())
        count = qMin(count, qMax<qint64>(0, Size() - Position()));
    QByteArray bytes(count, Qt::Uninitialized);
    bytes.resize(Read(bytes.data(), count));
    return bytes;
}

qint64 TStream::CopyFrom(TStream& source, qint64 count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    } else if (count < 0) {
        count = qMax<qint64>(0, source.Size() - source.Position());
    }
    QByteArray block(qMin(count, CopyBlockSize), Qt::Uninitialized);
    for (qint64 left = count; left > 0;) {
        const qint64 n = qMin(left, CopyBlockSize);
        source.ReadBuffer(block.data(), n);
        WriteBuffer(block.constData(), n);
        left -= n;
    }
    return count;
}

TDeviceStream::TDeviceStream(QIODevice& device)
    : TStream(device)
{
}

QString TDeviceStream::ClassName() const
{
    return QStringLiteral("TDeviceStream");
}

} // namespace Platform
