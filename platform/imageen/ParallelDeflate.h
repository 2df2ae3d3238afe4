// Stands in for the image library's threaded compressor of PNG picture data.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <vector>

namespace Platform {

// Fills `data` with block `index` of the stream and `before` with up to the 32 KiB of the
// stream that precede the block (empty for the first). Called on worker threads, each block
// once; must not throw.
using TDeflateBlockFn
    = std::function<void(int index, std::vector<uint8_t>& data, std::vector<uint8_t>& before)>;

// One zlib stream (RFC 1950) of `blocks` blocks compressed side by side on the worker
// threads, as pigz does: each block is deflated on its own with the 32 KiB before it as the
// dictionary and ends on a byte boundary (a sync flush), so the pieces join into one stream
// that any inflater reads. The result is the stream in pieces, in order: the first holds the
// zlib header, the last the Adler-32 checksum. Empty when memory ran out.
QList<QByteArray> DeflateInParallel(int blocks, int level, const TDeflateBlockFn& fill);

} // namespace Platform
