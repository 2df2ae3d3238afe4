// Bounds-checked reads of the fixed-size fields of a file's header.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <cstdint>

namespace Platform {

class TFileBytes
{
public:
    explicit TFileBytes(const QByteArray& data)
        : m_data(data)
    {
    }
    qsizetype size() const { return m_data.size(); }
    bool has(qsizetype offset, qsizetype length) const
    {
        return offset >= 0 && length >= 0 && offset <= m_data.size() - length;
    }
    // Fields past the end read as 0; callers check has() where that matters.
    uint32_t u8(qsizetype offset) const { return has(offset, 1) ? uint8_t(m_data[offset]) : 0; }
    uint32_t le16(qsizetype offset) const { return u8(offset) | u8(offset + 1) << 8; }
    uint32_t le32(qsizetype offset) const { return le16(offset) | le16(offset + 2) << 16; }
    uint32_t be32(qsizetype offset) const
    {
        return u8(offset) << 24 | u8(offset + 1) << 16 | u8(offset + 2) << 8 | u8(offset + 3);
    }
    QByteArray mid(qsizetype offset, qsizetype length) const { return m_data.mid(offset, length); }
    // The bytes from offset on, for a caller that checked has() for all it reads.
    const uint8_t* at(qsizetype offset) const { return reinterpret_cast<const uint8_t*>(m_data.constData()) + offset; }

private:
    const QByteArray& m_data;
};

} // namespace Platform
