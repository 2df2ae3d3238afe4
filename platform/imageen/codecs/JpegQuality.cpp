// Stands in for the image library's reading of a JPEG's encoding parameters.
// SPDX-License-Identifier: MIT
#include "JpegQuality.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <limits>

namespace Platform {

namespace {

using Table = std::array<int, 64>;

// The example tables of the JPEG standard (Annex K), in natural order, as libjpeg scales them.
constexpr Table kLuminance = { 16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13,
    16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55,
    64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99 };
constexpr Table kChrominance = { 17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26,
    56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99 };
// Where the i-th value of a DQT segment (zig-zag order) sits in natural order.
constexpr std::array<int, 64> kNaturalOrder = { 0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22,
    15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63 };

struct Segment
{
    uint8_t marker;
    QByteArrayView body;
};

// Calls visit for each marker segment up to the start of the scan; false stops the walk.
void walkSegments(const QByteArray& file, const std::function<bool(const Segment&)>& visit)
{
    const auto byte = [&](qsizetype i) { return uint8_t(file[i]); };
    if (file.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return;
    qsizetype at = 2;
    while (at + 4 <= file.size()) {
        if (byte(at) != 0xFF)
            return;
        const uint8_t marker = byte(at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return;
        const qsizetype length = qsizetype(byte(at + 2)) << 8 | byte(at + 3);
        if (length < 2 || at + 2 + length > file.size())
            return;
        if (!visit({ marker, QByteArrayView(file).sliced(at + 4, length - 2) }))
            return;
        at += 2 + length;
    }
}

int scaled(int base, int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    return std::clamp((base * scale + 50) / 100, 1, 255);
}

} // namespace

int EstimateJpegQuality(const QByteArray& file)
{
    std::array<Table, 4> tables {};
    std::array<bool, 4> present {};
    walkSegments(file, [&](const Segment& segment) {
        if (segment.marker != 0xDB)
            return true;
        qsizetype at = 0;
        while (at < segment.body.size()) {
            const int precision = uint8_t(segment.body[at]) >> 4;
            const int id = uint8_t(segment.body[at]) & 3;
            const qsizetype size = precision ? 128 : 64;
            if (at + 1 + size > segment.body.size())
                return false;
            for (int i = 0; i < 64; ++i) {
                const qsizetype v = at + 1 + (precision ? i * 2 : i);
                const int value = precision ? (uint8_t(segment.body[v]) << 8 | uint8_t(segment.body[v + 1]))
                                            : uint8_t(segment.body[v]);
                tables[size_t(id)][size_t(kNaturalOrder[size_t(i)])] = value;
            }
            present[size_t(id)] = true;
            at += 1 + size;
        }
        return true;
    });
    if (!present[0])
        return 0;
    int best = 0;
    long bestError = std::numeric_limits<long>::max();
    for (int quality = 1; quality <= 100; ++quality) {
        long error = 0;
        for (size_t i = 0; i < 64; ++i) {
            error += std::abs(tables[0][i] - scaled(kLuminance[i], quality));
            if (present[1])
                error += std::abs(tables[1][i] - scaled(kChrominance[i], quality));
        }
        if (error < bestError) {
            bestError = error;
            best = quality;
        }
    }
    return best;
}

TJpegSubsampling JpegSubsamplingOf(const QByteArray& file)
{
    TJpegSubsampling result = TJpegSubsampling::Unknown;
    walkSegments(file, [&](const Segment& segment) {
        // Start-of-frame markers: C0-CF without DHT (C4), JPG (C8) and DAC (CC).
        const uint8_t m = segment.marker;
        if (m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC)
            return true;
        const QByteArrayView b = segment.body;
        if (b.size() < 6)
            return false;
        const int components = uint8_t(b[5]);
        if (components == 1) {
            result = TJpegSubsampling::Grey;
            return false;
        }
        if (components != 3 || b.size() < 6 + 3 * 3)
            return false;
        const auto factor = [&](int c) { return uint8_t(b[6 + c * 3 + 1]); };
        // Chroma at 1x1; the luma factors then say how much chroma was reduced.
        if (factor(1) != 0x11 || factor(2) != 0x11)
            return false;
        switch (factor(0)) {
        case 0x11: result = TJpegSubsampling::S444; break;
        case 0x21: result = TJpegSubsampling::S422; break;
        case 0x22: result = TJpegSubsampling::S420; break;
        case 0x12: result = TJpegSubsampling::S440; break;
        case 0x41: result = TJpegSubsampling::S411; break;
        default: break;
        }
        return false;
    });
    return result;
}

} // namespace Platform
