// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <cstddef>

struct jpeg_decompress_struct;

namespace Platform {

// The picture at an eighth of its size read from the DC coefficients alone, for a sequential
// Huffman-coded JPEG whose one scan holds every component (YCbCr or grey, 8 bits, no restart
// intervals). The entropy data is split in two halves read at once: the second half is read
// from a guessed start, and taken from where the first half's reader meets it in the same state,
// so the picture is the one a reader from the start makes. Colours come as libjpeg makes them
// from the same DC values, chroma repeated over the pixels it covers.

// Whether cinfo (its header read, up to the first scan) is such a JPEG.
bool DcPreviewFits(const jpeg_decompress_struct& cinfo);

// The picture (24-bit RGB, as stored) from the scan's entropy data `data` (from right after its
// header to the end of the file). Null when the data ends or breaks off before the picture does.
QImage DecodeDcPreview(const jpeg_decompress_struct& cinfo, const unsigned char* data, size_t size);

} // namespace Platform
