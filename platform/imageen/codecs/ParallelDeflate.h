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
// bytes before it as the dictionary, and ends on a byte boundary (a sync flush), so the pieces join into one stream
// that any inflater reads. The result is the stream in pieces, in order: the first holds the
// zlib header, the last the Adler-32 checksum. Empty when memory ran out.
QList<QByteArray> DeflateInParallel(int blocks, const TDeflateBlockFn& fill);

} // namespace Platform
