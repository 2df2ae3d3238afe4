// Stands in for the image library's check that a file holds all of its picture data.
// SPDX-License-Identifier: MIT
#include "CodecCutShort.h"

#include "CodecFormats.h"

#include <QtEndian>

#include <cstdlib>

namespace Platform {

namespace {

// An uncompressed BMP (with or without bit fields) needs its pixel offset plus one padded row
// per line of the picture.
bool bmpCutShort(const QByteArray& file)
{
    constexpr qsizetype kFileHeader = 14;
    if (file.size() < kFileHeader + 16 || !file.startsWith("BM"))
        return false;
    const auto* at = reinterpret_cast<const uchar*>(file.constData());
    const quint32 pixelOffset = qFromLittleEndian<quint32>(at + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(at + kFileHeader);
    qint64 width = 0;
    qint64 height = 0;
    quint32 bitCount = 0;
    quint32 compression = 0;
    if (headerSize == 12) { // the OS/2 core header: 16-bit sides, never compressed
        width = qFromLittleEndian<quint16>(at + kFileHeader + 4);
        height = qFromLittleEndian<quint16>(at + kFileHeader + 6);
        bitCount = qFromLittleEndian<quint16>(at + kFileHeader + 10);
    } else if (headerSize >= 40 && file.size() >= kFileHeader + 20) {
        width = qFromLittleEndian<qint32>(at + kFileHeader + 4);
        height = std::llabs(qFromLittleEndian<qint32>(at + kFileHeader + 8)); // negative: top-down
        bitCount = qFromLittleEndian<quint16>(at + kFileHeader + 14);
        compression = qFromLittleEndian<quint32>(at + kFileHeader + 16);
    } else {
        return false;
    }
    constexpr quint32 kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if ((compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) || width <= 0
        || bitCount == 0 || bitCount > 32)
        return false;
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    return qint64(pixelOffset) + stride * height > file.size();
}

// Walks a GIF to the end of its first picture's data: the screen descriptor and colour table,
// any extensions, the image descriptor, its colour table and the data's sub-blocks.
bool gifCutShort(const QByteArray& file)
{
    if (!file.startsWith("GIF87a") && !file.startsWith("GIF89a"))
        return false;
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    const qsizetype size = file.size();
    qsizetype at = 13;
    if (size < at)
        return true;
    if (data[10] & 0x80)
        at += 3 * (qsizetype(2) << (data[10] & 7));
    // Sub-blocks: a length byte and that many bytes, until a length of 0.
    auto skipBlocks = [&] {
        while (at < size) {
            const uchar length = data[at++];
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };
    while (at < size) {
        const uchar introducer = data[at++];
        if (introducer == 0x21) { // extension: label, then its sub-blocks
            ++at;
            if (!skipBlocks())
                return true;
        } else if (introducer == 0x2C) { // image: descriptor, colour table, code size, data
            if (at + 9 > size)
                return true;
            const uchar packed = data[at + 8];
            at += 9;
            if (packed & 0x80)
                at += 3 * (qsizetype(2) << (packed & 7));
            ++at; // the LZW code size
            return at > size || !skipBlocks();
        } else {
            return false; // the trailer or something else: no picture for this check to follow
        }
    }
    return true;
}

} // namespace

bool IsCutShort(int fileType, const QByteArray& file)
{
    switch (fileType) {
    case ioBMP:
        return bmpCutShort(file);
    case ioGIF:
        return gifCutShort(file);
    default:
        return false;
    }
}

} // namespace Platform
