// SPDX-License-Identifier: MIT
// Targa: our own reader (Qt's turns bottom-up pictures over and loses grey with alpha), then
// ImageMagick for what it does not take; written by ImageMagick. Targa has no signature, so
// it is found by its extension; Qt's name stays for the detection from the content.
#include "CodecFormats.h"

#include "CodecLimits.h"
#include "CodecRead.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Platform {

namespace {

struct Header
{
    int idLength, mapType, imageType, mapFirst, mapLength, mapEntryBits;
    int width, height, pixelBits, alphaBits;
    bool rightToLeft, topToBottom;
};

class Bytes
{
public:
    explicit Bytes(const QByteArray& data)
        : m_data(data)
    {
    }
    bool has(qsizetype offset, qsizetype length) const { return offset >= 0 && length >= 0 && offset <= m_data.size() - length; }
    int u8(qsizetype offset) const { return uint8_t(m_data[offset]); }
    int u16(qsizetype offset) const { return u8(offset) | u8(offset + 1) << 8; }
    const uint8_t* at(qsizetype offset) const { return reinterpret_cast<const uint8_t*>(m_data.constData()) + offset; }

private:
    const QByteArray& m_data;
};

// One pixel of `bits` bits (little-endian BGR order for colour) as straight ARGB.
QRgb colourOf(const uint8_t* p, int bits, int alphaBits, bool grey)
{
    if (grey)
        return bits == 16 ? qRgba(p[0], p[0], p[0], p[1]) : qRgb(p[0], p[0], p[0]);
    switch (bits) {
    case 15:
    case 16: {
        const int v = p[0] | p[1] << 8;
        const auto expand = [](int five) { return (five << 3) | (five >> 2); };
        const int alpha = (bits == 16 && alphaBits == 1) ? ((v & 0x8000) ? 255 : 0) : 255;
        return qRgba(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31), alpha);
    }
    case 24:
        return qRgb(p[2], p[1], p[0]);
    default:
        return qRgba(p[2], p[1], p[0], alphaBits > 0 ? p[3] : 255);
    }
}

bool parseHeader(const Bytes& b, Header& h, QString& error)
{
    if (!b.has(0, 18)) {
        error = QStringLiteral("The Targa header is cut short");
        return false;
    }
    h = { b.u8(0), b.u8(1), b.u8(2), b.u16(3), b.u16(5), b.u8(7), b.u16(12), b.u16(14), b.u8(16), b.u8(17) & 15,
        (b.u8(17) & 0x10) != 0, (b.u8(17) & 0x20) != 0 };
    const int base = h.imageType & ~8;
    const bool depthOk = (base == 1 && (h.pixelBits == 8 || h.pixelBits == 16))
        || (base == 2 && (h.pixelBits == 15 || h.pixelBits == 16 || h.pixelBits == 24 || h.pixelBits == 32))
        || (base == 3 && (h.pixelBits == 8 || h.pixelBits == 16));
    // A colour map, even one a true-colour picture does not use, has entries of a known size.
    const bool entryOk = h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 24 || h.mapEntryBits == 32;
    const bool mapOk = h.mapType == 1 ? entryOk : base != 1;
    if (base < 1 || base > 3 || (h.imageType & ~11) != 0 || h.mapType > 1 || !depthOk || !mapOk || h.width == 0 || h.height == 0) {
        error = QStringLiteral("Not a Targa picture this reader knows");
        return false;
    }
    return FitsDecodeBudget(QSize(h.width, h.height), error);
}

// A Targa picture: colour-mapped, true-colour (15, 16, 24, 32 bits) and grey (8 bits, or 16
// with alpha), raw or run-length encoded, from any of the four origins. Null with error when
// the data is not a Targa picture or is cut short.
QImage tgaDecode(const QByteArray& data, QString& error)
{
    const Bytes b(data);
    Header h {};
    if (!parseHeader(b, h, error))
        return {};
    const bool grey = (h.imageType & ~8) == 3;
    const bool mapped = (h.imageType & ~8) == 1;
    qsizetype at = 18 + h.idLength;

    std::vector<QRgb> palette;
    if (h.mapType == 1) {
        const int entryBytes = (h.mapEntryBits + 7) / 8;
        if (!b.has(at, qsizetype(h.mapLength) * entryBytes)) {
            error = QStringLiteral("The Targa colour map is cut short");
            return {};
        }
        for (int i = 0; mapped && i < h.mapLength; ++i)
            palette.push_back(colourOf(b.at(at + qsizetype(i) * entryBytes), h.mapEntryBits, h.mapEntryBits == 32 ? 8 : (h.mapEntryBits == 16 ? 1 : 0), false));
        at += qsizetype(h.mapLength) * entryBytes;
    }
    const int pixelBytes = (h.pixelBits + 7) / 8;
    const auto pixelAt = [&](const uint8_t* p) -> QRgb {
        if (!mapped)
            return colourOf(p, h.pixelBits, h.alphaBits, grey);
        const int index = (pixelBytes == 2 ? (p[0] | p[1] << 8) : p[0]) - h.mapFirst;
        return index >= 0 && size_t(index) < palette.size() ? palette[size_t(index)] : qRgb(0, 0, 0);
    };

    const bool alpha = grey ? h.pixelBits == 16
                            : (mapped ? (h.mapEntryBits == 32 || (h.mapEntryBits == 16 && h.alphaBits == 1))
                                      : ((h.pixelBits == 32 && h.alphaBits > 0) || (h.pixelBits == 16 && h.alphaBits == 1)));
    QImage image(h.width, h.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(h.width).arg(h.height);
        return {};
    }
    // Pixels come in storage order; the origin bits say where each lands.
    const qint64 total = qint64(h.width) * h.height;
    qint64 done = 0;
    const auto put = [&](QRgb colour) {
        const int sx = int(done % h.width);
        const int sy = int(done / h.width);
        const int x = h.rightToLeft ? h.width - 1 - sx : sx;
        const int y = h.topToBottom ? sy : h.height - 1 - sy;
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
        ++done;
    };
    const bool rle = (h.imageType & 8) != 0;
    while (done < total) {
        if (!rle) {
            if (!b.has(at, pixelBytes))
                break;
            put(pixelAt(b.at(at)));
            at += pixelBytes;
            continue;
        }
        if (!b.has(at, 1))
            break;
        const int packet = b.u8(at++);
        const qint64 count = std::min<qint64>((packet & 0x7F) + 1, total - done);
        if (packet & 0x80) {
            if (!b.has(at, pixelBytes))
                break;
            const QRgb colour = pixelAt(b.at(at));
            at += pixelBytes;
            for (qint64 i = 0; i < count; ++i)
                put(colour);
        } else {
            if (!b.has(at, qsizetype(count) * pixelBytes))
                break;
            for (qint64 i = 0; i < count; ++i, at += pixelBytes)
                put(pixelAt(b.at(at)));
        }
    }
    if (done < total) {
        error = QStringLiteral("The Targa pixel data is cut short");
        return {};
    }
    return image;
}

TReadOutcome decode(const QByteArray& bytes, TDecoded& out)
{
    out.image = tgaDecode(bytes, out.error);
    return out.image.isNull() ? TReadOutcome::Failed : TReadOutcome::Decoded;
}

} // namespace

const TCodecFormat& TgaCodec()
{
    static const TCodecFormat format {
        .fileType = ioTGA,
        .extensions = { "tga", "targa", "vda", "icb", "vst" },
        .mimeTypes = { "image/x-tga" },
        .filter = "Targa Image (*.targa;*.tga) (*.targa *.tga *.vda *.icb *.vst)",
        .qtName = "tga",
        .magickName = "TGA",
        .reader = TCodecLibrary::Own,
        .writer = TCodecLibrary::Magick,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
        .decode = decode,
    };
    return format;
}

} // namespace Platform
