// SPDX-License-Identifier: MIT
#include "ParallelDeflate.h"

#include "HuffmanDeflate.h"
#include "RowThreads.h"

#include <algorithm>
#include <atomic>
#include <new>

#include <zlib.h>

namespace Platform {

namespace {

constexpr int kWindowBits = 15;
constexpr uInt kDictionary = 32 * 1024;

// The level in the header is a hint to recompressors only; the blocks differ, so it says the
// default.
QByteArray zlibHeader()
{
    const int cmf = 0x78; // deflate, 32 KiB window
    int flg = 2 << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    const char header[2] = { char(cmf), char(flg) };
    return QByteArray(header, 2);
}

// Deflates one block; false when zlib could not get its memory.
bool deflateBlock(const TDeflateBlock& block, bool last, QByteArray& out)
{
    const std::vector<uint8_t>& data = block.data;
    const std::vector<uint8_t>& before = block.before;
    if (block.strategy == Z_HUFFMAN_ONLY) {
        out.clear();
        HuffmanDeflate(data.data(), data.size(), last, out);
        return true;
    }
    z_stream stream {};
    if (deflateInit2(&stream, block.level, Z_DEFLATED, -kWindowBits, 8, block.strategy) != Z_OK)
        return false;
    if (!before.empty()) {
        const uInt length = uInt(std::min<size_t>(before.size(), kDictionary));
        deflateSetDictionary(&stream, before.data() + before.size() - length, length);
    }
    // The bound plus room for the sync flush's empty stored block.
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))) + 16);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return done;
}

} // namespace

TParallelDeflate::TParallelDeflate(int blocks)
    : m_blocks(blocks)
    , m_adler(adler32(0, nullptr, 0))
{
}

QList<QByteArray> TParallelDeflate::deflate(int begin, int end, const TDeflateBlockFn& fill)
{
    const int count = end - begin;
    QList<QByteArray> pieces(count);
    std::vector<uLong> adlers(size_t(count), 0);
    std::vector<uLong> lengths(size_t(count), 0);
    std::atomic<bool> failed = false;
    RunInParallel(count, 0, 1, [&](int from, int to) {
        TDeflateBlock block;
        for (int i = from; i < to && !failed; ++i) {
            try {
                block.data.clear();
                block.before.clear();
                block.level = 6;
                block.strategy = Z_DEFAULT_STRATEGY;
                fill(begin + i, block);
                if (!deflateBlock(block, begin + i == m_blocks - 1, pieces[i]))
                    failed = true;
                const std::vector<uint8_t>& data = block.data;
                adlers[size_t(i)] = adler32_z(adler32(0, nullptr, 0), data.data(), data.size());
                lengths[size_t(i)] = uLong(data.size());
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
    });
    if (failed || count <= 0)
        return {};
    for (int i = 0; i < count; ++i)
        m_adler = adler32_combine(m_adler, adlers[size_t(i)], z_off_t(lengths[size_t(i)]));
    if (begin == 0)
        pieces.first().prepend(zlibHeader());
    if (end == m_blocks) {
        const uLong adler = m_adler;
        const char checksum[4] = { char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler) };
        pieces.last().append(checksum, 4);
    }
    return pieces;
}

} // namespace Platform
