// SPDX-License-Identifier: MIT
#include "Orientation.h"

#include <QTransform>

namespace Platform {

namespace {

class TiffReader
{
public:
    explicit TiffReader(const QByteArray& data)
        : m_data(data)
    {
    }

    bool valid() const
    {
        return m_data.size() >= 8
            && ((m_data.startsWith("II") && u16(2) == 42) || (m_data.startsWith("MM") && u16(2) == 42));
    }

    bool has(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset + length <= m_data.size(); }

    quint32 u16(qint64 offset) const
    {
        if (!has(offset, 2))
            return 0;
        const auto b = [&](qint64 i) { return quint32(quint8(m_data[offset + i])); };
        return little() ? b(0) | b(1) << 8 : b(0) << 8 | b(1);
    }

    quint32 u32(qint64 offset) const
    {
        if (!has(offset, 4))
            return 0;
        return little() ? u16(offset) | u16(offset + 2) << 16 : u16(offset) << 16 | u16(offset + 2);
    }

private:
    bool little() const { return m_data.startsWith("II"); }

    const QByteArray& m_data;
};

} // namespace

namespace {

// The orientation tag's value, 0 when the block has none or is damaged.
quint32 orientationTag(const QByteArray& exif)
{
    const QByteArray tiff = exif.startsWith(QByteArrayLiteral("Exif\0\0")) ? exif.mid(6) : exif;
    const TiffReader reader(tiff);
    if (!reader.valid())
        return 0;
    const qint64 ifd = reader.u32(4);
    const quint32 count = reader.u16(ifd);
    if (!reader.has(ifd + 2, qint64(count) * 12))
        return 0;
    constexpr quint32 orientationTagId = 0x0112;
    constexpr quint32 shortType = 3;
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = ifd + 2 + qint64(i) * 12;
        if (reader.u16(entry) == orientationTagId && reader.u16(entry + 2) == shortType)
            return reader.u16(entry + 8);
    }
    return 0;
}

} // namespace

int ExifOrientation(const QByteArray& exif)
{
    const quint32 value = orientationTag(exif);
    return value >= 1 && value <= 8 ? int(value) : 1;
}

bool ExifHasOrientation(const QByteArray& exif)
{
    return orientationTag(exif) != 0;
}

QImage Orient(const QImage& image, int orientation)
{
    const auto turned = [&](const QImage& source, qreal degrees) {
        return source.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return turned(image, 180);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return turned(image.mirrored(true, false), 270);
    case 6:
        return turned(image, 90);
    case 7:
        return turned(image.mirrored(true, false), 90);
    case 8:
        return turned(image, 270);
    default:
        return image;
    }
}

} // namespace Platform
