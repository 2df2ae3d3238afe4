// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace Platform {

// Raw deflate (RFC 1951) of data as literals only, in dynamic Huffman blocks: what zlib writes
// with Z_HUFFMAN_ONLY, several times faster (zlib goes through its match finder's machinery
// symbol by symbol). For data with no repeats worth a match, such as filtered photographs.
// Appends to out and ends on a byte boundary: with the final block marked when `last`, else
// followed by an empty stored block, as zlib's sync flush, so that other blocks can follow.
void HuffmanDeflate(const uint8_t* data, size_t size, bool last, QByteArray& out);

// The bytes HuffmanDeflate takes for data in one block, header left out: what a choice
// between it and a match search compares.
size_t HuffmanDeflatedSize(const uint8_t* data, size_t size);

} // namespace Platform
