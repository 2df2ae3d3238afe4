// Stands in for the image library's reader of the DDS variants ImageMagick lacks.
// SPDX-License-Identifier: MIT
#include "CodecDds.h"

#include "CodecBptc.h"
#include "CodecBytes.h"
#include "CodecLimits.h"
#include "CodecMagick.h"

#include <array>
#include <cstdint>

namespace Platform {

namespace {

constexpr qsizetype kFourCc = 84;
constexpr qsizetype kHeaderEnd = 128;
constexpr qsizetype kDx10End = kHeaderEnd + 20;

// DXGI formats of the DX10 header.
enum TDxgi : uint32_t {
    dxgiRgba8 = 28,
    dxgiRgba8Srgb = 29,
    dxgiBc1 = 71,
    dxgiBc1Srgb = 72,
    dxgiBc2 = 74,
    dxgiBc2Srgb = 75,
    dxgiBc3 = 77,
    dxgiBc3Srgb = 78,
    dxgiBc4 = 80,
    dxgiBc4Signed = 81,
    dxgiBc5 = 83,
    dxgiBc5Signed = 84,
    dxgiBgra8 = 87,
    dxgiBgra8Srgb = 91,
    dxgiBc6hUnsigned = 95,
    dxgiBc6hSigned = 96,
    dxgiBc7 = 98,
    dxgiBc7Srgb = 99,
};

enum class TKind { Bc4, Bc5, Bc6h, Bc6hSigned, Bc7, Rgba8, Bgra8 };

// The eight values of a BC4 block's two end points.
std::array<int, 8> bc4Palette(int e0, int e1)
{
    std::array<int, 8> p { e0, e1, 0, 0, 0, 0, 0, 0 };
    if (e0 > e1) {
        for (int i = 1; i < 7; ++i)
            p[size_t(i + 1)] = ((7 - i) * e0 + i * e1 + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            p[size_t(i + 1)] = ((5 - i) * e0 + i * e1 + 2) / 5;
        p[7] = 255;
    }
    return p;
}

// The 16 values (row by row) of the BC4 block at p.
std::array<uint8_t, 16> bc4Block(const TFileBytes& b, qsizetype p)
{
    const std::array<int, 8> palette = bc4Palette(int(b.u8(p)), int(b.u8(p + 1)));
    uint64_t bits = 0;
    for (int i = 5; i >= 0; --i)
        bits = bits << 8 | b.u8(p + 2 + i);
    std::array<uint8_t, 16> out {};
    for (size_t n = 0; n < 16; ++n)
        out[n] = uint8_t(palette[size_t(bits >> (3 * n) & 7)]);
    return out;
}

QString unsupported(uint32_t dxgi)
{
    switch (dxgi) {
    case dxgiBc4Signed:
    case dxgiBc5Signed:
        return QStringLiteral("DDS with signed BC%1 compression is not supported").arg(dxgi == dxgiBc4Signed ? 4 : 5);
    default:
        return QStringLiteral("DDS with DXGI format %1 is not supported").arg(dxgi);
    }
}

// A DX10 file of DXT blocks as the same file under the older header, which ImageMagick reads.
QImage legacyDxt(const QByteArray& data, const char* fourCc, QString& error)
{
    QByteArray legacy = data.left(kHeaderEnd) + data.mid(kDx10End);
    legacy.replace(kFourCc, 4, QByteArray(fourCc, 4));
    return MagickDecode(legacy, "DDS", error);
}

QImage decodeBlocksOrPixels(const TFileBytes& b, TKind kind, qsizetype start, QString& error)
{
    const int width = int(b.le32(16));
    const int height = int(b.le32(12));
    if (width <= 0 || height <= 0) {
        error = QStringLiteral("The DDS header gives no valid picture size");
        return {};
    }
    const bool halves = kind == TKind::Bc6h || kind == TKind::Bc6hSigned;
    if (!FitsDecodeBudget(QSize(width, height), error, halves ? 8 : 4))
        return {};
    const qint64 across = (qint64(width) + 3) / 4;
    const qint64 down = (qint64(height) + 3) / 4;
    const qint64 blockBytes = kind == TKind::Bc4 ? 8 : 16;
    const bool blocks = kind != TKind::Rgba8 && kind != TKind::Bgra8;
    const qint64 needed = blocks ? across * down * blockBytes : qint64(width) * height * 4;
    if (!b.has(start, needed)) {
        error = QStringLiteral("The DDS data is cut short");
        return {};
    }
    const QImage::Format format = kind == TKind::Bc4 ? QImage::Format_Grayscale8
        : kind == TKind::Bc5                         ? QImage::Format_RGB888
        : halves                                     ? QImage::Format_RGBX64
                                                     : QImage::Format_RGBA8888;
    QImage image(width, height, format);
    if (image.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(width).arg(height);
        return {};
    }
    if (kind == TKind::Bc7 || halves) {
        // Both give four samples a pixel: bytes for BC7, 16-bit words for BC6H.
        const int pixelBytes = halves ? 8 : 4;
        alignas(uint16_t) uint8_t pixels[16 * 8];
        for (qint64 by = 0; by < down; ++by)
            for (qint64 bx = 0; bx < across; ++bx) {
                const uint8_t* block = b.at(start + qsizetype((by * across + bx) * blockBytes));
                if (halves)
                    DecodeBc6hBlock(block, kind == TKind::Bc6hSigned, reinterpret_cast<uint16_t*>(pixels));
                else
                    DecodeBc7Block(block, pixels);
                for (int n = 0; n < 16; ++n) {
                    const int x = int(bx * 4) + n % 4;
                    const int y = int(by * 4) + n / 4;
                    if (x < width && y < height)
                        std::copy_n(pixels + n * pixelBytes, pixelBytes, image.scanLine(y) + x * pixelBytes);
                }
            }
        return image;
    }
    if (kind == TKind::Rgba8 || kind == TKind::Bgra8) {
        for (int y = 0; y < height; ++y) {
            uchar* out = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                const qsizetype p = start + (qsizetype(y) * width + x) * 4;
                const bool bgr = kind == TKind::Bgra8;
                out[x * 4] = uchar(b.u8(p + (bgr ? 2 : 0)));
                out[x * 4 + 1] = uchar(b.u8(p + 1));
                out[x * 4 + 2] = uchar(b.u8(p + (bgr ? 0 : 2)));
                out[x * 4 + 3] = uchar(b.u8(p + 3));
            }
        }
        return image;
    }
    for (qint64 by = 0; by < down; ++by)
        for (qint64 bx = 0; bx < across; ++bx) {
            const qsizetype p = start + qsizetype((by * across + bx) * blockBytes);
            const std::array<uint8_t, 16> first = bc4Block(b, p);
            const std::array<uint8_t, 16> second = kind == TKind::Bc5 ? bc4Block(b, p + 8) : first;
            for (int n = 0; n < 16; ++n) {
                const int x = int(bx * 4) + n % 4;
                const int y = int(by * 4) + n / 4;
                if (x >= width || y >= height)
                    continue;
                uchar* out = image.scanLine(y);
                if (kind == TKind::Bc4) {
                    out[x] = first[size_t(n)];
                } else {
                    out[x * 3] = first[size_t(n)];
                    out[x * 3 + 1] = second[size_t(n)];
                    out[x * 3 + 2] = 0;
                }
            }
        }
    return image;
}

} // namespace

bool IsOwnDdsVariant(const QByteArray& data)
{
    const TFileBytes b(data);
    if (!b.has(0, kHeaderEnd) || b.mid(0, 4) != "DDS ")
        return false;
    const QByteArray fourCc = b.mid(kFourCc, 4);
    for (const char* own : { "DX10", "ATI1", "BC4U", "BC4S", "ATI2", "BC5U", "BC5S" })
        if (fourCc == own)
            return true;
    return false;
}

QImage DdsVariantDecode(const QByteArray& data, QString& error)
{
    const TFileBytes b(data);
    const QByteArray fourCc = b.mid(kFourCc, 4);
    if (fourCc == "ATI1" || fourCc == "BC4U")
        return decodeBlocksOrPixels(b, TKind::Bc4, kHeaderEnd, error);
    if (fourCc == "ATI2" || fourCc == "BC5U")
        return decodeBlocksOrPixels(b, TKind::Bc5, kHeaderEnd, error);
    if (fourCc == "BC4S" || fourCc == "BC5S") {
        error = unsupported(fourCc == "BC4S" ? dxgiBc4Signed : dxgiBc5Signed);
        return {};
    }
    if (!b.has(kHeaderEnd, kDx10End - kHeaderEnd)) {
        error = QStringLiteral("The DDS data is cut short");
        return {};
    }
    switch (const uint32_t dxgi = b.le32(kHeaderEnd)) {
    case dxgiBc4:
        return decodeBlocksOrPixels(b, TKind::Bc4, kDx10End, error);
    case dxgiBc5:
        return decodeBlocksOrPixels(b, TKind::Bc5, kDx10End, error);
    case dxgiBc6hUnsigned:
        return decodeBlocksOrPixels(b, TKind::Bc6h, kDx10End, error);
    case dxgiBc6hSigned:
        return decodeBlocksOrPixels(b, TKind::Bc6hSigned, kDx10End, error);
    case dxgiBc7:
    case dxgiBc7Srgb:
        return decodeBlocksOrPixels(b, TKind::Bc7, kDx10End, error);
    case dxgiRgba8:
    case dxgiRgba8Srgb:
        return decodeBlocksOrPixels(b, TKind::Rgba8, kDx10End, error);
    case dxgiBgra8:
    case dxgiBgra8Srgb:
        return decodeBlocksOrPixels(b, TKind::Bgra8, kDx10End, error);
    case dxgiBc1:
    case dxgiBc1Srgb:
        return legacyDxt(data, "DXT1", error);
    case dxgiBc2:
    case dxgiBc2Srgb:
        return legacyDxt(data, "DXT3", error);
    case dxgiBc3:
    case dxgiBc3Srgb:
        return legacyDxt(data, "DXT5", error);
    default:
        error = unsupported(dxgi);
        return {};
    }
}

} // namespace Platform
