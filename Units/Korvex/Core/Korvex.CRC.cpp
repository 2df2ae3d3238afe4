// SPDX-License-Identifier: MIT
#include "Korvex.CRC.h"

#include "Exceptions.h"

#include <QFileInfo>

#include <memory>

namespace Korvex {

namespace {

constexpr std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table {};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

thread_local quint32 runningCRC = 0xFFFFFFFF;

// Calls the progress function once more with (0, -1) when the work ends, however it ends.
struct FinalProgress
{
    const TProgressFunc& progress;
    ~FinalProgress()
    {
        if (progress) {
            try {
                progress(0, -1);
            } catch (...) {
                // A destructor must not throw; the final call has nothing left to stop.
            }
        }
    }
};

} // namespace

const std::array<quint32, 256> Polynomial = makeTable();

quint32 CalcCRC32(quint32 crc, const void* data, qsizetype len)
{
    const auto* bytes = static_cast<const quint8*>(data);
    for (qsizetype i = 0; i < len; ++i)
        crc = Polynomial[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

quint32 ClearCRC32(quint32 init)
{
    runningCRC = init;
    return runningCRC;
}

quint32 CalcCRC32(quint32, const QByteArray& bytes)
{
    runningCRC = CalcCRC32(runningCRC, bytes.constData(), bytes.size());
    return runningCRC;
}

quint32 CRC32(const void* data, qsizetype len)
{
    return CalcCRC32(0xFFFFFFFF, data, len);
}

quint32 CRC32(const QByteArray& bytes)
{
    return CRC32(bytes.constData(), bytes.size());
}

quint32 CRC32(const QString& text, const Platform::TEncoding* encoding)
{
    return CRC32((encoding ? encoding : DefEncoding)->GetBytes(text));
}

quint32 CRC32(const QString& text)
{
    const QFileInfo file(text);
    if (!text.isEmpty() && file.exists() && !file.isDir())
        return CRC32(text, TProgressFunc());
    return CRC32(text, static_cast<const Platform::TEncoding*>(nullptr));
}

quint32 CRC32(Platform::TStream& stream, qint64 startOfs, qint64 size, const TProgressFunc& progress)
{
    if (auto* memory = dynamic_cast<Platform::TMemoryStream*>(&stream)) {
        const qint64 total = memory->Size();
        const qint64 start = startOfs < 0 ? memory->Position() : startOfs;
        qint64 count = size == 0 ? total - start : size;
        if (start > 0xFFFFFFFFLL || count > 0xFFFFFFFFLL || count < 0)
            throw Platform::ERangeError(QStringLiteral("Range check error"));
        count = qBound<qint64>(0, count, total - qMin(start, total));
        return CRC32(memory->Memory() + qMin(start, total), qsizetype(count));
    }

    const FinalProgress finalCall { progress };
    const qint64 start = startOfs < 0 ? stream.Position() : startOfs;
    if (startOfs >= 0)
        stream.SetPosition(startOfs);
    if (size == 0)
        size = stream.Size() - start;
    ClearCRC32(0xFFFFFFFF);
    qint64 done = 0;
    if (progress)
        progress(0, size);
    std::unique_ptr<char[]> buffer;
    qint64 bufferSize = 0;
    while (done < size) {
        const qint64 block = qMin(size - done, CRCBlockSize);
        if (block > bufferSize) {
            buffer = std::make_unique<char[]>(size_t(block));
            bufferSize = block;
        }
        // A stream that ends early ends the checksum: only the bytes it gave are folded.
        const qint64 got = qMax<qint64>(stream.Read(buffer.get(), block), 0);
        runningCRC = CalcCRC32(runningCRC, buffer.get(), got);
        done += got;
        if (progress && !progress(done, size))
            return 0;
        if (got < block)
            break;
    }
    return runningCRC;
}

quint32 CRC32(const QString& fileName, const TProgressFunc& progress)
{
    Platform::TFileStream file(fileName, Platform::fmOpenRead | Platform::fmShareDenyWrite);
    return CRC32(file, 0, file.Size(), progress);
}

} // namespace Korvex
