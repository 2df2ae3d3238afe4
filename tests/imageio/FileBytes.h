// SPDX-License-Identifier: MIT
// The pieces hand-made picture files are built of: integers in either byte order and PNG
// chunks with their CRC.
#pragma once

#include "Checksums.h"

#include <QByteArray>
#include <QtEndian>

namespace FileBytes {

// The value's bytes as they lie in memory.
template<typename T>
QByteArray rawBytes(T value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

inline QByteArray le16(quint16 v)
{
    return rawBytes(qToLittleEndian(v));
}
inline QByteArray le32(quint32 v)
{
    return rawBytes(qToLittleEndian(v));
}
inline QByteArray be16(quint16 v)
{
    return rawBytes(qToBigEndian(v));
}
inline QByteArray be32(quint32 v)
{
    return rawBytes(qToBigEndian(v));
}

// PNG chunks carry a CRC over their type and data.
inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body + be32(Checksums::crc32(body));
}

} // namespace FileBytes
