// SPDX-License-Identifier: MIT
#include "ParallelDeflate.h"

#include "RowThreads.h"

#include <algorithm>
#include <atomic>
#include <new>

#include <zlib.h>

namespace Platform {

namespace {

constexpr int kWindowBits = 15;
constexpr uInt kDictionary = 32 * 1024;

QByteArray zlibHeader(int level)
{
    const int flevel = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78; // deflate, 32 KiB window
    int flg = flevel << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    const char header[2] = { char(cmf), char(flg) };
    return QByteArray(header, 2);
}

// Deflates one block; false when zlib could not get its memory.
bool deflateBlock(int level, const std::vector<uint8_t>& data, const std::vector<uint8_t>& before, bool last,
    QByteArray& out)
{
    z_stream stream {};
    if (deflateInit2(&stream, level, Z_DEFLATED, -kWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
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

QList<QByteArray> DeflateInParallel(int blocks, int level, const TDeflateBlockFn& fill)
{
    QList<QByteArray> pieces(blocks);
    std::vector<uLong> adlers(size_t(blocks), 0);
    std::vector<uLong> lengths(size_t(blocks), 0);
    std::atomic<bool> failed = false;
    RunInParallel(blocks, 0, 1, [&](int begin, int end) {
        std::vector<uint8_t> data;
        std::vector<uint8_t> before;
        for (int i = begin; i < end && !failed; ++i) {
            try {
                data.clear();
                before.clear();
                fill(i, data, before);
                if (!deflateBlock(level, data, before, i == blocks - 1, pieces[i]))
                    failed = true;
                adlers[size_t(i)] = adler32(adler32(0, nullptr, 0), data.data(), uInt(data.size()));
                lengths[size_t(i)] = uLong(data.size());
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
    });
    if (failed || blocks == 0)
        return {};
    uLong adler = adler32(0, nullptr, 0);
    for (int i = 0; i < blocks; ++i)
        adler = adler32_combine(adler, adlers[size_t(i)], z_off_t(lengths[size_t(i)]));
    pieces.first().prepend(zlibHeader(level));
    const char checksum[4] = { char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler) };
    pieces.last().append(checksum, 4);
    return pieces;
}

} // namespace Platform
