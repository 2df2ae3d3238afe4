// Stands in for the image library's threaded compressor of PNG picture data.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <vector>

namespace Platform {

// One block of the stream and how to compress it: zlib's level and strategy (Z_RLE,
// Z_DEFAULT_STRATEGY, ...) are chosen per block by whoever knows what the data holds.
struct TDeflateBlock
{
    std::vector<uint8_t> data;
    // Up to the 32 KiB of the stream that precede the block, matched against as if the block
    // went on from them; may stay empty where the strategy gains nothing from them.
    std::vector<uint8_t> before;
    int level = 6;
    int strategy = 0; // Z_DEFAULT_STRATEGY; Z_HUFFMAN_ONLY is written by HuffmanDeflate
};

// Fills block `index` of the stream. Called on worker threads, each block once; must not
// throw. The block comes cleared.
using TDeflateBlockFn = std::function<void(int index, TDeflateBlock& block)>;

// One zlib stream (RFC 1950) of `blocks` blocks compressed side by side on the worker
// threads, as pigz does: each block is deflated on its own, with its own settings and the
// bytes before it as the dictionary, and ends on a byte boundary (a sync flush), so the pieces
// join into one stream that any inflater reads. The blocks may be compressed in runs, in
// order, as their data arrives: the pieces are the same however the runs are cut.
class TParallelDeflate
{
public:
    explicit TParallelDeflate(int blocks);

    // Blocks [begin, end) in pieces, in order, begin being the first block not yet compressed:
    // block 0's piece starts with the zlib header, the last block's ends with the Adler-32
    // checksum of the whole stream. Empty when memory ran out.
    QList<QByteArray> deflate(int begin, int end, const TDeflateBlockFn& fill);

private:
    int m_blocks;
    unsigned long m_adler;
};


} // namespace Platform
