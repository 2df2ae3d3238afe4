// Stands in for the image library's decoders of BC6H and BC7 (BPTC) texture blocks.
// SPDX-License-Identifier: MIT
#include "CodecBptc.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Platform {

namespace {

// Which subset each of a block's 16 pixels belongs to, for the 64 partitions of two subsets
// (a bit a pixel) and of three (two bits a pixel), as the BPTC format defines them.
constexpr std::array<uint16_t, 64> kTwoSubsets {
    0xcccc, 0x8888, 0xeeee, 0xecc8, 0xc880, 0xfeec, 0xfec8, 0xec80,
    0xc800, 0xffec, 0xfe80, 0xe800, 0xffe8, 0xff00, 0xfff0, 0xf000,
    0xf710, 0x008e, 0x7100, 0x08ce, 0x008c, 0x7310, 0x3100, 0x8cce,
    0x088c, 0x3110, 0x6666, 0x366c, 0x17e8, 0x0ff0, 0x718e, 0x399c,
    0xaaaa, 0xf0f0, 0x5a5a, 0x33cc, 0x3c3c, 0x55aa, 0x9696, 0xa55a,
    0x73ce, 0x13c8, 0x324c, 0x3bdc, 0x6996, 0xc33c, 0x9966, 0x0660,
    0x0272, 0x04e4, 0x4e40, 0x2720, 0xc936, 0x936c, 0x39c6, 0x639c,
    0x9336, 0x9cc6, 0x817e, 0xe718, 0xccf0, 0x0fcc, 0x7744, 0xee22,
};
constexpr std::array<uint32_t, 64> kThreeSubsets {
    0xaa685050, 0x6a5a5040, 0x5a5a4200, 0x5450a0a8, 0xa5a50000, 0xa0a05050,
    0x5555a0a0, 0x5a5a5050, 0xaa550000, 0xaa555500, 0xaaaa5500, 0x90909090,
    0x94949494, 0xa4a4a4a4, 0xa9a59450, 0x2a0a4250, 0xa5945040, 0x0a425054,
    0xa5a5a500, 0x55a0a0a0, 0xa8a85454, 0x6a6a4040, 0xa4a45000, 0x1a1a0500,
    0x0050a4a4, 0xaaa59090, 0x14696914, 0x69691400, 0xa08585a0, 0xaa821414,
    0x50a4a450, 0x6a5a0200, 0xa9a58000, 0x5090a0a8, 0xa8a09050, 0x24242424,
    0x00aa5500, 0x24924924, 0x24499224, 0x50a50a50, 0x500aa550, 0xaaaa4444,
    0x66660000, 0xa5a0a5a0, 0x50a050a0, 0x69286928, 0x44aaaa44, 0x66666600,
    0xaa444444, 0x54a854a8, 0x95809580, 0x96969600, 0xa85454a8, 0x80959580,
    0xaa141414, 0x96960000, 0xaaaa1414, 0xa05050a0, 0xa0a5a5a0, 0x96000000,
    0x40804080, 0xa9a8a9a8, 0xaaaaaa44, 0x2a4a5254,
};

// The pixel whose index has one bit less (its top bit is known to be 0): pixel 0 for the first
// subset, these for the others.
constexpr std::array<uint8_t, 64> kAnchorOfSecondOfTwo {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 2, 8, 2, 2, 8, 8, 15, 2, 8, 2, 2, 8, 8, 2, 2,
    15, 15, 6, 8, 2, 8, 15, 15, 2, 8, 2, 2, 2, 15, 15, 6,
    6, 2, 6, 8, 15, 15, 2, 2, 15, 15, 15, 15, 15, 2, 2, 15,
};
constexpr std::array<uint8_t, 64> kAnchorOfSecondOfThree {
    3, 3, 15, 15, 8, 3, 15, 15, 8, 8, 6, 6, 6, 5, 3, 3,
    3, 3, 8, 15, 3, 3, 6, 10, 5, 8, 8, 6, 8, 5, 15, 15,
    8, 15, 3, 5, 6, 10, 8, 15, 15, 3, 15, 5, 15, 15, 15, 15,
    3, 15, 5, 5, 5, 8, 5, 10, 5, 10, 8, 13, 15, 12, 3, 3,
};
constexpr std::array<uint8_t, 64> kAnchorOfThirdOfThree {
    15, 8, 8, 3, 15, 15, 3, 8, 15, 15, 15, 15, 15, 15, 15, 8,
    15, 8, 15, 3, 15, 8, 15, 8, 3, 15, 6, 10, 15, 15, 10, 8,
    15, 3, 15, 10, 10, 8, 9, 10, 6, 15, 8, 15, 3, 6, 6, 8,
    15, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3, 15, 15, 8,
};

// The eight modes: subsets, bits of the partition number, of the rotation and of the index
// selector, bits a colour and an alpha end point, whether each end point or each subset has
// a low bit of its own, and the bits of the first and second index of each pixel.
struct TBc7Mode
{
    int subsets, partitionBits, rotationBits, selectorBits, colourBits, alphaBits;
    bool endPointLowBit, subsetLowBit;
    int indexBits, secondIndexBits;
};
constexpr std::array<TBc7Mode, 8> kBc7Modes { {
    { 3, 4, 0, 0, 4, 0, true, false, 3, 0 },
    { 2, 6, 0, 0, 6, 0, false, true, 3, 0 },
    { 3, 6, 0, 0, 5, 0, false, false, 2, 0 },
    { 2, 6, 0, 0, 7, 0, true, false, 2, 0 },
    { 1, 0, 2, 1, 5, 6, false, false, 2, 3 },
    { 1, 0, 2, 0, 7, 8, false, false, 2, 2 },
    { 1, 0, 0, 0, 7, 7, true, false, 4, 0 },
    { 2, 6, 0, 0, 5, 5, true, false, 2, 0 },
} };

// A block's 128 bits, read from the lowest up.
class TBlockBits
{
public:
    explicit TBlockBits(const uint8_t* block)
    {
        for (int i = 7; i >= 0; --i) {
            m_low = m_low << 8 | block[i];
            m_high = m_high << 8 | block[i + 8];
        }
    }
    uint32_t take(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++m_at) {
            const uint64_t word = m_at < 64 ? m_low >> m_at : m_high >> (m_at - 64);
            value |= uint32_t(word & 1) << i;
        }
        return value;
    }

private:
    uint64_t m_low = 0, m_high = 0;
    int m_at = 0;
};

int weighted(int low, int high, int index, int bits)
{
    static constexpr int two[] = { 0, 21, 43, 64 };
    static constexpr int three[] = { 0, 9, 18, 27, 37, 46, 55, 64 };
    static constexpr int four[] = { 0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64 };
    const int w = bits == 2 ? two[index] : bits == 3 ? three[index] : four[index];
    return ((64 - w) * low + w * high + 32) >> 6;
}

int subsetOf(const TBc7Mode& mode, uint32_t partition, int pixel)
{
    if (mode.subsets == 2)
        return kTwoSubsets[partition] >> pixel & 1;
    if (mode.subsets == 3)
        return int(kThreeSubsets[partition] >> (2 * pixel) & 3);
    return 0;
}

bool isAnchor(const TBc7Mode& mode, uint32_t partition, int pixel)
{
    if (pixel == 0)
        return true;
    if (mode.subsets == 2)
        return pixel == kAnchorOfSecondOfTwo[partition];
    if (mode.subsets == 3)
        return pixel == kAnchorOfSecondOfThree[partition] || pixel == kAnchorOfThirdOfThree[partition];
    return false;
}


// BC6H: the 14 modes by their mode bits (two bits for the first two, else five), each with
// the order in which its block holds the bits of the end points (r0..b3: red, green, blue of
// end points 0 and 1 of the first subset, then of the second) and of the partition (d), in
// the format's own notation: x[high:low] holds bits low up to high in that order; x[low:high]
// the same bits from high down (the top bits of the base in the last two modes).
struct TBc6hLayout
{
    uint32_t modeBits;
    const char* fields;
};
constexpr std::array<TBc6hLayout, 14> kBc6hLayouts { {
    { 0b00,
        "g2[4] b2[4] b3[4] r0[9:0] g0[9:0] b0[9:0] r1[4:0] g3[4] g2[3:0] g1[4:0] b3[0] "
        "g3[3:0] b1[4:0] b3[1] b2[3:0] r2[4:0] b3[2] r3[4:0] b3[3] d[4:0]" },
    { 0b01,
        "g2[5] g3[4] g3[5] r0[6:0] b3[0] b3[1] b2[4] g0[6:0] b2[5] b3[2] g2[4] b0[6:0] b3[3] "
        "b3[5] b3[4] r1[5:0] g2[3:0] g1[5:0] g3[3:0] b1[5:0] b2[3:0] r2[5:0] r3[5:0] d[4:0]" },
    { 0b00010,
        "r0[9:0] g0[9:0] b0[9:0] r1[4:0] r0[10] g2[3:0] g1[3:0] g0[10] b3[0] g3[3:0] b1[3:0] "
        "b0[10] b3[1] b2[3:0] r2[4:0] b3[2] r3[4:0] b3[3] d[4:0]" },
    { 0b00110,
        "r0[9:0] g0[9:0] b0[9:0] r1[3:0] r0[10] g3[4] g2[3:0] g1[4:0] g0[10] g3[3:0] b1[3:0] "
        "b0[10] b3[1] b2[3:0] r2[3:0] b3[0] b3[2] r3[3:0] g2[4] b3[3] d[4:0]" },
    { 0b01010,
        "r0[9:0] g0[9:0] b0[9:0] r1[3:0] r0[10] b2[4] g2[3:0] g1[3:0] g0[10] b3[0] g3[3:0] "
        "b1[4:0] b0[10] b2[3:0] r2[3:0] b3[1] b3[2] r3[3:0] b3[4] b3[3] d[4:0]" },
    { 0b01110,
        "r0[8:0] b2[4] g0[8:0] g2[4] b0[8:0] b3[4] r1[4:0] g3[4] g2[3:0] g1[4:0] b3[0] "
        "g3[3:0] b1[4:0] b3[1] b2[3:0] r2[4:0] b3[2] r3[4:0] b3[3] d[4:0]" },
    { 0b10010,
        "r0[7:0] g3[4] b2[4] g0[7:0] b3[2] g2[4] b0[7:0] b3[3] b3[4] r1[5:0] g2[3:0] g1[4:0] "
        "b3[0] g3[3:0] b1[4:0] b3[1] b2[3:0] r2[5:0] r3[5:0] d[4:0]" },
    { 0b10110,
        "r0[7:0] b3[0] b2[4] g0[7:0] g2[5] g2[4] b0[7:0] g3[5] b3[4] r1[4:0] g3[4] g2[3:0] "
        "g1[5:0] g3[3:0] b1[4:0] b3[1] b2[3:0] r2[4:0] b3[2] r3[4:0] b3[3] d[4:0]" },
    { 0b11010,
        "r0[7:0] b3[1] b2[4] g0[7:0] b2[5] g2[4] b0[7:0] b3[5] b3[4] r1[4:0] g3[4] g2[3:0] "
        "g1[4:0] b3[0] g3[3:0] b1[5:0] b2[3:0] r2[4:0] b3[2] r3[4:0] b3[3] d[4:0]" },
    { 0b11110,
        "r0[5:0] g3[4] b3[0] b3[1] b2[4] g0[5:0] g2[5] b2[5] b3[2] g2[4] b0[5:0] g3[5] b3[3] "
        "b3[5] b3[4] r1[5:0] g2[3:0] g1[5:0] g3[3:0] b1[5:0] b2[3:0] r2[5:0] r3[5:0] d[4:0]" },
    { 0b00011,
        "r0[9:0] g0[9:0] b0[9:0] r1[9:0] g1[9:0] b1[9:0]" },
    { 0b00111,
        "r0[9:0] g0[9:0] b0[9:0] r1[8:0] r0[10] g1[8:0] g0[10] b1[8:0] b0[10]" },
    { 0b01011,
        "r0[9:0] g0[9:0] b0[9:0] r1[7:0] r0[10:11] g1[7:0] g0[10:11] b1[7:0] b0[10:11]" },
    { 0b01111,
        "r0[9:0] g0[9:0] b0[9:0] r1[3:0] r0[10:15] g1[3:0] g0[10:15] b1[3:0] b0[10:15]" },
} };

// The bits of each end point's base (the first) and of the deltas of the others, by mode.
constexpr int kBc6hBaseBits[14] = { 10, 7, 11, 11, 11, 9, 8, 8, 8, 6, 10, 11, 12, 16 };
constexpr int kBc6hDeltaBits[14][3] = { { 5, 5, 5 }, { 6, 6, 6 }, { 5, 4, 4 }, { 4, 5, 4 }, { 4, 4, 5 }, { 5, 5, 5 },
    { 6, 5, 5 }, { 5, 6, 5 }, { 5, 5, 6 }, { 6, 6, 6 }, { 10, 10, 10 }, { 9, 9, 9 }, { 8, 8, 8 }, { 4, 4, 4 } };

int readNumber(const char*& at)
{
    int value = 0;
    while (*at >= '0' && *at <= '9')
        value = value * 10 + (*at++ - '0');
    return value;
}

int signExtended(int value, int bits)
{
    const int sign = 1 << (bits - 1);
    return (value & (sign - 1)) - (value & sign);
}

// An end point's sample on the 16-bit scale the interpolation works on.
int unquantized(int value, int bits, bool isSigned)
{
    if (!isSigned) {
        if (bits >= 15 || value == 0)
            return value;
        if (value == (1 << bits) - 1)
            return 0xffff;
        return ((value << 16) + 0x8000) >> bits;
    }
    if (bits >= 16)
        return value;
    const bool negative = value < 0;
    const int magnitude = negative ? -value : value;
    int result = 0;
    if (magnitude >= (1 << (bits - 1)) - 1)
        result = 0x7fff;
    else if (magnitude != 0)
        result = ((magnitude << 15) + 0x4000) >> (bits - 1);
    return negative ? -result : result;
}

// The interpolated sample as the bits of a half float, then on the display's 16-bit scale:
// 0..1 of the picture's light, brighter clamped, as other viewers show such pictures.
uint16_t displayedHalf(int value, bool isSigned)
{
    int half = 0;
    if (!isSigned)
        half = (value * 31) >> 6;
    else
        half = value < 0 ? 0 : (value * 31) >> 5; // negative light shows black
    const int exponent = half >> 10 & 0x1f;
    const int mantissa = half & 0x3ff;
    const double light = exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1024 + mantissa, exponent - 25);
    return uint16_t(std::lround(std::min(light, 1.0) * 65535));
}

} // namespace

void DecodeBc6hBlock(const uint8_t* block, bool isSigned, uint16_t* rgbx)
{
    TBlockBits bits(block);
    uint32_t code = bits.take(2);
    if (code > 1)
        code |= bits.take(3) << 2;
    int mode = 0;
    while (mode < 14 && kBc6hLayouts[size_t(mode)].modeBits != code)
        ++mode;
    if (mode == 14) { // reserved: black
        for (int i = 0; i < 16; ++i) {
            std::fill(rgbx + i * 4, rgbx + i * 4 + 3, uint16_t(0));
            rgbx[i * 4 + 3] = 0xffff;
        }
        return;
    }
    // End points [end point][channel]: 0 and 1 of the first subset, 2 and 3 of the second.
    std::array<std::array<int, 3>, 4> ends {};
    int partition = 0;
    for (const char* at = kBc6hLayouts[size_t(mode)].fields; *at;) {
        const char field = *at++;
        const int point = field == 'd' ? 0 : *at++ - '0';
        ++at; // '['
        const int from = readNumber(at);
        const int to = *at == ':' ? readNumber(++at) : from;
        at += *at == ']' ? 1 : 0;
        while (*at == ' ')
            ++at;
        int& target = field == 'd' ? partition : ends[size_t(point)][field == 'r' ? 0 : field == 'g' ? 1 : 2];
        // Read from `to` towards `from`.
        const int step = from >= to ? 1 : -1;
        for (int bit = to;; bit += step) {
            target |= int(bits.take(1)) << bit;
            if (bit == from)
                break;
        }
    }
    const bool twoSubsets = mode < 10;
    const bool transformed = mode != 9 && mode != 10;
    const int points = twoSubsets ? 4 : 2;
    const int base = kBc6hBaseBits[mode];
    for (int c = 0; c < 3; ++c) {
        if (isSigned)
            ends[0][size_t(c)] = signExtended(ends[0][size_t(c)], base);
        for (int p = 1; p < points; ++p) {
            int& v = ends[size_t(p)][size_t(c)];
            if (transformed || isSigned)
                v = signExtended(v, kBc6hDeltaBits[mode][c]);
            if (transformed) {
                v = (v + ends[0][size_t(c)]) & ((1 << base) - 1);
                if (isSigned)
                    v = signExtended(v, base);
            }
        }
        for (int p = 0; p < points; ++p)
            ends[size_t(p)][size_t(c)] = unquantized(ends[size_t(p)][size_t(c)], base, isSigned);
    }
    const int indexBits = twoSubsets ? 3 : 4;
    for (int i = 0; i < 16; ++i) {
        const int subset = twoSubsets ? kTwoSubsets[size_t(partition)] >> i & 1 : 0;
        const bool anchor = i == 0 || (twoSubsets && i == kAnchorOfSecondOfTwo[size_t(partition)]);
        const int index = int(bits.take(indexBits - (anchor ? 1 : 0)));
        const auto& low = ends[size_t(subset * 2)];
        const auto& high = ends[size_t(subset * 2 + 1)];
        for (int c = 0; c < 3; ++c)
            rgbx[i * 4 + c] = displayedHalf(weighted(low[size_t(c)], high[size_t(c)], index, indexBits), isSigned);
        rgbx[i * 4 + 3] = 0xffff;
    }
}

void DecodeBc7Block(const uint8_t* block, uint8_t* rgba)
{
    int modeNumber = 0;
    while (modeNumber < 8 && !(block[0] >> modeNumber & 1))
        ++modeNumber;
    if (modeNumber == 8) { // reserved: transparent black
        std::fill(rgba, rgba + 64, uint8_t(0));
        return;
    }
    const TBc7Mode& mode = kBc7Modes[size_t(modeNumber)];
    TBlockBits bits(block);
    bits.take(modeNumber + 1);
    const uint32_t partition = bits.take(mode.partitionBits);
    const uint32_t rotation = bits.take(mode.rotationBits);
    const uint32_t selector = bits.take(mode.selectorBits);
    // End points [subset][0 or 1][channel], as stored.
    std::array<std::array<std::array<int, 4>, 2>, 3> ends {};
    for (int c = 0; c < 4; ++c) {
        const int width = c < 3 ? mode.colourBits : mode.alphaBits;
        for (int s = 0; s < mode.subsets; ++s)
            for (int e = 0; e < 2; ++e)
                ends[size_t(s)][size_t(e)][size_t(c)] = int(bits.take(width));
    }
    std::array<std::array<int, 2>, 3> lowBits {};
    for (int s = 0; s < mode.subsets; ++s) {
        if (mode.endPointLowBit) {
            lowBits[size_t(s)][0] = int(bits.take(1));
            lowBits[size_t(s)][1] = int(bits.take(1));
        } else if (mode.subsetLowBit) {
            lowBits[size_t(s)][0] = lowBits[size_t(s)][1] = int(bits.take(1));
        }
    }
    const bool hasLowBit = mode.endPointLowBit || mode.subsetLowBit;
    for (int s = 0; s < mode.subsets; ++s)
        for (int e = 0; e < 2; ++e)
            for (int c = 0; c < 4; ++c) {
                int& v = ends[size_t(s)][size_t(e)][size_t(c)];
                int width = c < 3 ? mode.colourBits : mode.alphaBits;
                if (width == 0) {
                    v = 255;
                    continue;
                }
                if (hasLowBit) {
                    v = v << 1 | lowBits[size_t(s)][size_t(e)];
                    ++width;
                }
                v = (v << (8 - width)) | (v << (8 - width)) >> width;
            }
    std::array<int, 16> first {};
    std::array<int, 16> second {};
    for (int i = 0; i < 16; ++i)
        first[size_t(i)] = int(bits.take(mode.indexBits - (isAnchor(mode, partition, i) ? 1 : 0)));
    if (mode.secondIndexBits)
        for (int i = 0; i < 16; ++i)
            second[size_t(i)] = int(bits.take(mode.secondIndexBits - (i == 0 ? 1 : 0)));
    for (int i = 0; i < 16; ++i) {
        const auto& end = ends[size_t(subsetOf(mode, partition, i))];
        int colourIndex = first[size_t(i)], colourBits = mode.indexBits;
        int alphaIndex = colourIndex, alphaBits = colourBits;
        if (mode.secondIndexBits) {
            alphaIndex = second[size_t(i)];
            alphaBits = mode.secondIndexBits;
            if (selector) {
                std::swap(colourIndex, alphaIndex);
                std::swap(colourBits, alphaBits);
            }
        }
        uint8_t* out = rgba + i * 4;
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t(weighted(end[0][size_t(c)], end[1][size_t(c)], colourIndex, colourBits));
        out[3] = uint8_t(weighted(end[0][3], end[1][3], alphaIndex, alphaBits));
        if (rotation)
            std::swap(out[3], out[rotation - 1]);
    }
}

} // namespace Platform
