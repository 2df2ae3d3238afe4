// SPDX-License-Identifier: MIT
#include "HuffmanDeflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Platform {

namespace {

constexpr int kLiterals = 257; // the 256 bytes and the end of block
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxLengthCodeBits = 7;
// Each block gets codes fitted to its own bytes; photographs change slowly enough that
// blocks of this size lose nothing to the headers (about 100 bytes each).
constexpr size_t kBlockBytes = size_t(256) * 1024;
constexpr size_t kStoredBytes = 65535;

// Bits into bytes, the first bit into the lowest bit of a byte, as deflate sends them.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* out) : m_out(out) {}

    void put(uint32_t bits, int count)
    {
        m_bits |= uint64_t(bits) << m_count;
        m_count += count;
        if (m_count >= 32) {
            const uint32_t word = uint32_t(m_bits);
            const uint8_t bytes[4] = { uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24) };
            std::memcpy(m_out, bytes, 4);
            m_out += 4;
            m_bits >>= 32;
            m_count -= 32;
        }
    }
    // Pads to the next byte boundary with zero bits and writes out what is pending.
    void align()
    {
        while (m_count > 0) {
            *m_out++ = uint8_t(m_bits);
            m_bits >>= 8;
            m_count = std::max(0, m_count - 8);
        }
        m_bits = 0;
    }
    void bytes(const uint8_t* data, size_t size)
    {
        std::memcpy(m_out, data, size);
        m_out += size;
    }
    uint8_t* end() const { return m_out; }

private:
    uint8_t* m_out;
    uint64_t m_bits = 0;
    int m_count = 0;
};

// Huffman code lengths of at most `limit` bits for the symbols of freq (zero for those that
// never occur). Where the optimal code is longer, the counts are flattened until it fits.
void codeLengths(const uint32_t* freq, int symbols, int limit, uint8_t* lengths)
{
    std::fill(lengths, lengths + symbols, uint8_t(0));
    std::vector<uint32_t> weights(freq, freq + symbols);
    for (;;) {
        std::vector<std::pair<uint32_t, int>> leaves;
        for (int s = 0; s < symbols; ++s)
            if (weights[size_t(s)] > 0)
                leaves.emplace_back(weights[size_t(s)], s);
        const int m = int(leaves.size());
        if (m == 0)
            return;
        if (m == 1) {
            lengths[leaves[0].second] = 1;
            return;
        }
        std::sort(leaves.begin(), leaves.end());
        // Two queues: the sorted leaves, and the inner nodes as made (already in order).
        std::vector<uint64_t> weight(size_t(2 * m - 1));
        std::vector<int> parent(size_t(2 * m - 1), 0);
        for (int i = 0; i < m; ++i)
            weight[size_t(i)] = leaves[size_t(i)].first;
        int leaf = 0;
        int inner = m;
        for (int node = m; node < 2 * m - 1; ++node) {
            int pick[2];
            for (int& p : pick)
                p = leaf < m && (inner >= node || weight[size_t(leaf)] <= weight[size_t(inner)]) ? leaf++ : inner++;
            weight[size_t(node)] = weight[size_t(pick[0])] + weight[size_t(pick[1])];
            parent[size_t(pick[0])] = node;
            parent[size_t(pick[1])] = node;
        }
        // A node's parent is made after it: depths follow from the root down.
        std::vector<int> depth(size_t(2 * m - 1), 0);
        int deepest = 0;
        for (int node = 2 * m - 3; node >= 0; --node) {
            depth[size_t(node)] = depth[size_t(parent[size_t(node)])] + 1;
            if (node < m)
                deepest = std::max(deepest, depth[size_t(node)]);
        }
        if (deepest <= limit) {
            for (int i = 0; i < m; ++i)
                lengths[leaves[size_t(i)].second] = uint8_t(depth[size_t(i)]);
            return;
        }
        for (uint32_t& w : weights)
            if (w > 0)
                w = (w >> 1) | 1;
    }
}

// The canonical codes of the lengths (RFC 1951, 3.2.2), bit-reversed for the writer.
void canonicalCodes(const uint8_t* lengths, int symbols, uint16_t* codes)
{
    int count[kMaxCodeBits + 1] = {};
    for (int s = 0; s < symbols; ++s)
        ++count[lengths[s]];
    count[0] = 0;
    int next[kMaxCodeBits + 2] = {};
    int code = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int s = 0; s < symbols; ++s) {
        const int length = lengths[s];
        if (length == 0)
            continue;
        const int value = next[length]++;
        int reversed = 0;
        for (int b = 0; b < length; ++b)
            reversed |= ((value >> b) & 1) << (length - 1 - b);
        codes[s] = uint16_t(reversed);
    }
}

struct LengthSymbol
{
    uint8_t symbol; // 0-15 a length, 16 repeat the previous, 17 and 18 runs of zeros
    uint8_t extra;
};

// The code lengths as deflate's run-length alphabet.
std::vector<LengthSymbol> runLengths(const uint8_t* lengths, int count)
{
    std::vector<LengthSymbol> out;
    for (int i = 0; i < count;) {
        const uint8_t value = lengths[i];
        int run = 1;
        while (i + run < count && lengths[i + run] == value)
            ++run;
        i += run;
        if (value == 0) {
            while (run >= 11) {
                const int take = std::min(run, 138);
                out.push_back({ 18, uint8_t(take - 11) });
                run -= take;
            }
            if (run >= 3) {
                out.push_back({ 17, uint8_t(run - 3) });
                run = 0;
            }
        } else {
            out.push_back({ value, 0 });
            --run;
            while (run >= 3) {
                const int take = std::min(run, 6);
                out.push_back({ 16, uint8_t(take - 3) });
                run -= take;
            }
        }
        for (; run > 0; --run)
            out.push_back({ value, 0 });
    }
    return out;
}

void storedBlocks(const uint8_t* data, size_t size, bool final, BitWriter& out)
{
    do {
        const size_t take = std::min(size, kStoredBytes);
        out.put((final && take == size) ? 1 : 0, 3);
        out.align();
        const uint8_t lengths[4] = { uint8_t(take), uint8_t(take >> 8), uint8_t(~take), uint8_t(~take >> 8) };
        out.bytes(lengths, 4);
        out.bytes(data, take);
        data += take;
        size -= take;
    } while (size > 0);
}

// The counts of each byte and the end of block, and their code lengths (with two unused
// one-bit distance codes after them, since every inflater takes a complete distance code).
struct LiteralCode
{
    uint32_t freq[kLiterals] = {};
    uint8_t lengths[kLiterals + 2] = {};

    LiteralCode(const uint8_t* data, size_t size)
    {
        // Counted in four tables, so that runs of one byte do not wait on one counter.
        uint32_t counts[4][256] = {};
        size_t i = 0;
        for (; i + 4 <= size; i += 4) {
            ++counts[0][data[i]];
            ++counts[1][data[i + 1]];
            ++counts[2][data[i + 2]];
            ++counts[3][data[i + 3]];
        }
        for (; i < size; ++i)
            ++counts[0][data[i]];
        for (int s = 0; s < 256; ++s)
            freq[s] = counts[0][s] + counts[1][s] + counts[2][s] + counts[3][s];
        freq[kEndOfBlock] = 1;
        codeLengths(freq, kLiterals, kMaxCodeBits, lengths);
        lengths[kLiterals] = 1;
        lengths[kLiterals + 1] = 1;
    }

    uint64_t dataBits() const
    {
        uint64_t bits = 0;
        for (int s = 0; s < kLiterals; ++s)
            bits += uint64_t(freq[s]) * lengths[s];
        return bits;
    }
};

void huffmanBlock(const uint8_t* data, size_t size, bool final, BitWriter& out)
{
    const LiteralCode code(data, size);
    const uint8_t* lengths = code.lengths;
    const uint64_t dataBits = code.dataBits();
    // Data that no code shrinks (a few hundred bytes of noise) is better stored.
    if (dataBits > uint64_t(size) * 8) {
        storedBlocks(data, size, final, out);
        return;
    }

    const std::vector<LengthSymbol> runs = runLengths(lengths, kLiterals + 2);
    uint32_t lengthFreq[19] = {};
    for (const LengthSymbol& r : runs)
        ++lengthFreq[r.symbol];
    uint8_t lengthLengths[19];
    codeLengths(lengthFreq, 19, kMaxLengthCodeBits, lengthLengths);
    uint16_t lengthCodes[19] = {};
    canonicalCodes(lengthLengths, 19, lengthCodes);
    static constexpr uint8_t order[19] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15 };
    int sent = 19;
    while (sent > 4 && lengthLengths[order[sent - 1]] == 0)
        --sent;

    out.put(final ? 1 : 0, 1);
    out.put(2, 2); // dynamic Huffman codes
    out.put(kLiterals - 257, 5);
    out.put(2 - 1, 5);
    out.put(uint32_t(sent - 4), 4);
    for (int k = 0; k < sent; ++k)
        out.put(lengthLengths[order[k]], 3);
    static constexpr int extraBits[19] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7 };
    for (const LengthSymbol& r : runs) {
        out.put(lengthCodes[r.symbol], lengthLengths[r.symbol]);
        if (extraBits[r.symbol] > 0)
            out.put(r.extra, extraBits[r.symbol]);
    }

    uint16_t codes[kLiterals] = {};
    canonicalCodes(lengths, kLiterals, codes);
    // Code and length side by side: one load a byte.
    uint32_t table[256];
    for (int s = 0; s < 256; ++s)
        table[s] = uint32_t(codes[s]) | uint32_t(lengths[s]) << 16;
    for (size_t k = 0; k < size; ++k) {
        const uint32_t entry = table[data[k]];
        out.put(entry & 0xffff, int(entry >> 16));
    }
    out.put(codes[kEndOfBlock], lengths[kEndOfBlock]);
}

} // namespace

size_t HuffmanDeflatedSize(const uint8_t* data, size_t size)
{
    size_t bytes = 0;
    for (size_t done = 0; done < size; done += kBlockBytes) {
        const size_t take = std::min(size - done, kBlockBytes);
        bytes += size_t(std::min<uint64_t>(LiteralCode(data + done, take).dataBits(), uint64_t(take) * 8) + 7) / 8;
    }
    return bytes;
}

void HuffmanDeflate(const uint8_t* data, size_t size, bool last, QByteArray& out)
{
    // At worst every block is stored (5 bytes of header for each 64 KiB); a coded block is no
    // longer than its bytes plus its header (under 600 bytes); and the closing block.
    const size_t bound = size + (size / kStoredBytes + 1) * 8 + (size / kBlockBytes + 1) * 640 + 64;
    const qsizetype at = out.size();
    out.resize(at + qsizetype(bound));
    BitWriter writer(reinterpret_cast<uint8_t*>(out.data()) + at);
    size_t done = 0;
    do {
        const size_t take = std::min(size - done, kBlockBytes);
        huffmanBlock(data + done, take, last && done + take == size, writer);
        done += take;
    } while (done < size);
    if (!last) {
        writer.put(0, 3); // an empty stored block, as a sync flush ends
        writer.align();
        const uint8_t empty[4] = { 0, 0, 0xff, 0xff };
        writer.bytes(empty, 4);
    }
    writer.align();
    out.resize(qsizetype(writer.end() - reinterpret_cast<uint8_t*>(out.data())));
}

} // namespace Platform
