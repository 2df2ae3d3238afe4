// SPDX-License-Identifier: MIT
// CRC-32 over memory, byte arrays, texts, streams and files. The checksum is the reflected
// CRC-32 (polynomial 0xEDB88320) started at 0xFFFFFFFF and not inverted at the end, known as
// JAMCRC: abc gives 0xCADBBE3D.
#pragma once

#include "Encodings.h"
#include "Streams.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

namespace Korvex {

// The table of the reflected polynomial 0xEDB88320.
extern const std::array<quint32, 256> Polynomial;

// The encoding of texts when none is given: UTF-8.
inline const Platform::TEncoding* const DefEncoding = Platform::TEncoding::UTF8();

// Bytes done and the total; false asks to stop.
using TProgressFunc = std::function<bool(qint64 done, qint64 total)>;

// The block size of the stream checksum.
inline constexpr qint64 CRCBlockSize = 10 * 1024 * 1024;

// One step over byte b.
inline quint32 CalcCRC32(quint32 crc, quint8 b)
{
    return Polynomial[(crc ^ b) & 0xFF] ^ (crc >> 8);
}
// The step over len bytes at data, in order.
quint32 CalcCRC32(quint32 crc, const void* data, qsizetype len);

// Sets this thread's running value to init and returns it.
quint32 ClearCRC32(quint32 init = 0xFFFFFFFF);
// Folds bytes into this thread's running value (the first argument is not used) and returns it.
quint32 CalcCRC32(quint32 ignored, const QByteArray& bytes);

quint32 CRC32(const void* data, qsizetype len);
quint32 CRC32(const QByteArray& bytes);
// The checksum of text's bytes in encoding (DefEncoding when null).
quint32 CRC32(const QString& text, const Platform::TEncoding* encoding);
// The checksum of the file that text names when one exists, else of text in DefEncoding.
quint32 CRC32(const QString& text);
// The checksum of size bytes (0: up to the end) from startOfs (negative: the position) in blocks
// of CRCBlockSize, reporting each block to progress; 0 when progress asks to stop. A range past
// the end of the stream covers the bytes up to the end. A memory stream keeps its position.
quint32 CRC32(Platform::TStream& stream, qint64 startOfs, qint64 size, const TProgressFunc& progress);
// The checksum of a whole file; raises EFOpenError when it cannot be opened.
quint32 CRC32(const QString& fileName, const TProgressFunc& progress);

} // namespace Korvex
