// SPDX-License-Identifier: MIT
// The pieces hand-made picture files are built of: integers in either byte order and PNG
// chunks with their CRC.
#pragma once

#include "Checksums.h"

#include <QByteArray>
#include <QtEndian>

namespace FileBytes {

inline QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray be16(quint16 v)
{
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}
inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// PNG chunks carry a CRC over their type and data.
inline QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body + be32(Checksums::crc32(body));
}

} // namespace FileBytes
