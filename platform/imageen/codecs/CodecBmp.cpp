// Stands in for the image library's reader of the bitmap variants Qt's reader gets wrong.
// SPDX-License-Identifier: MIT
#include "CodecBmp.h"

#include "CodecBytes.h"
#include "CodecLimits.h"

#include <bit>
#include <climits>
#include <cstdlib>
#include <cstdint>

namespace Platform {

namespace {

constexpr qsizetype kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

struct Layout
{
    int width = 0, height = 0, bits = 0;
    bool bottomUp = true;
    qsizetype pixels = 0;
};

// One channel of a 16-bit pixel under its mask, scaled so that its largest value is 255.
struct Channel
{
    uint32_t mask = 0;
    int shift = 0;
    uint32_t largest = 0;
    explicit Channel(uint32_t m)
        : mask(m)
        , shift(m ? std::countr_zero(m) : 0)
        , largest(m >> shift)
    {
    }
    int of(uint32_t pixel) const { return largest ? int(((pixel & mask) >> shift) * 255 + largest / 2) / int(largest) : 0; }
};

bool pixelsFit(const TFileBytes& b, const Layout& l, QString& error)
{
    if (l.width <= 0 || l.height <= 0) {
        error = QStringLiteral("The bitmap header gives no valid picture size");
        return false;
    }
    if (!FitsDecodeBudget(QSize(l.width, l.height), error))
        return false;
    const qint64 stride = (qint64(l.width) * l.bits + 31) / 32 * 4;
    if (!b.has(l.pixels, stride * l.height)) {
        error = QStringLiteral("The BMP data is cut short");
        return false;
    }
    return true;
}

qsizetype rowAt(const Layout& l, int y)
{
    const qsizetype stride = (qsizetype(l.width) * l.bits + 31) / 32 * 4;
    return l.pixels + stride * (l.bottomUp ? l.height - 1 - y : y);
}

QImage os2Decode(const TFileBytes& b, QString& error)
{
    Layout l { int(b.le16(18)), int(b.le16(20)), int(b.le16(24)), true, qsizetype(b.le32(10)) };
    if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 24) {
        error = QStringLiteral("OS/2 BMP with %1 bits a pixel is not supported").arg(l.bits);
        return {};
    }
    if (!pixelsFit(b, l, error))
        return {};
    QImage image(l.width, l.height, QImage::Format_RGB32);
    if (image.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(l.width).arg(l.height);
        return {};
    }
    // The palette holds as many entries as stand between the header and the pixels, up to
    // what the depth can index; indices past it are black.
    QList<QRgb> palette;
    if (l.bits <= 8) {
        const qsizetype start = kFileHeader + kCoreHeader;
        const qsizetype entries = std::min<qsizetype>(std::max<qsizetype>(l.pixels - start, 0) / 3, qsizetype(1) << l.bits);
        for (qsizetype i = 0; i < entries; ++i)
            palette << qRgb(int(b.u8(start + i * 3 + 2)), int(b.u8(start + i * 3 + 1)), int(b.u8(start + i * 3)));
    }
    for (int y = 0; y < l.height; ++y) {
        const qsizetype row = rowAt(l, y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < l.width; ++x) {
            if (l.bits == 24) {
                const qsizetype p = row + qsizetype(x) * 3;
                out[x] = qRgb(int(b.u8(p + 2)), int(b.u8(p + 1)), int(b.u8(p)));
                continue;
            }
            const qsizetype bit = qsizetype(x) * l.bits;
            const uint32_t index = (b.u8(row + bit / 8) >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
            out[x] = index < uint32_t(palette.size()) ? palette[index] : qRgb(0, 0, 0);
        }
    }
    return image;
}

QImage sixteenBitDecode(const TFileBytes& b, QString& error)
{
    const uint32_t headerSize = b.le32(14);
    // A negative height stores the rows top first; the most negative one has no positive twin.
    const int32_t height = int32_t(b.le32(22));
    Layout l { int(int32_t(b.le32(18))), height == INT32_MIN ? 0 : std::abs(height), 16, height > 0, qsizetype(b.le32(10)) };
    const uint32_t compression = b.le32(30);
    uint32_t masks[4] = { 0x7C00, 0x03E0, 0x001F, 0 };
    if (compression == kBitFields || compression == kAlphaBitFields) {
        for (int i = 0; i < 3; ++i)
            masks[i] = b.le32(kFileHeader + kInfoHeader + i * 4);
        // Headers from the fourth version on, and the alpha variant of the masks, also name
        // an alpha mask.
        if (headerSize >= 56 || compression == kAlphaBitFields)
            masks[3] = b.le32(kFileHeader + kInfoHeader + 12);
    } else if (compression != kRgb) {
        error = QStringLiteral("BMP with 16 bits a pixel and compression %1 is not supported").arg(compression);
        return {};
    }
    if (!pixelsFit(b, l, error))
        return {};
    const Channel red(masks[0] & 0xFFFF), green(masks[1] & 0xFFFF), blue(masks[2] & 0xFFFF), alpha(masks[3] & 0xFFFF);
    const bool hasAlpha = alpha.mask != 0;
    QImage image(l.width, l.height, hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(l.width).arg(l.height);
        return {};
    }
    for (int y = 0; y < l.height; ++y) {
        const qsizetype row = rowAt(l, y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < l.width; ++x) {
            const uint32_t p = b.le16(row + qsizetype(x) * 2);
            out[x] = qRgba(red.of(p), green.of(p), blue.of(p), hasAlpha ? alpha.of(p) : 255);
        }
    }
    return image;
}

} // namespace

bool IsOwnBmpVariant(const QByteArray& data)
{
    const TFileBytes b(data);
    if (!b.has(0, kFileHeader + kCoreHeader) || b.mid(0, 2) != "BM")
        return false;
    const uint32_t headerSize = b.le32(14);
    if (headerSize == kCoreHeader)
        return true;
    return headerSize >= kInfoHeader && b.has(0, kFileHeader + kInfoHeader) && b.le16(28) == 16;
}

QImage BmpVariantDecode(const QByteArray& data, QString& error)
{
    const TFileBytes b(data);
    return b.le32(14) == kCoreHeader ? os2Decode(b, error) : sixteenBitDecode(b, error);
}

} // namespace Platform
