// Stands in for the image library's decoders of BC6H and BC7 (BPTC) texture blocks.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace Platform {

// One BC7 block of 16 bytes as its 4 x 4 pixels, row by row, four bytes each (R, G, B, A).
void DecodeBc7Block(const uint8_t* block, uint8_t* rgba);

// One BC6H block of 16 bytes (half floats, signed or not) as its 4 x 4 pixels, row by row,
// four 16-bit samples each (R, G, B and an opaque fourth): light from 0 to 1 on the full
// 16-bit scale, brighter light clamped to 1 and negative light to 0.
void DecodeBc6hBlock(const uint8_t* block, bool isSigned, uint16_t* rgbx);

} // namespace Platform
