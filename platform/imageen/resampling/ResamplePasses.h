// Stands in for the image library's inner resampling loops.
// SPDX-License-Identifier: MIT
#pragma once

#include "ResampleWeights.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace Platform {

// A run of rows of a bitmap: `rows` rows of `bytes` bytes, `stride` bytes apart.
struct RowSpan
{
    const uint8_t* data = nullptr;
    size_t stride = 0;
    int rows = 0;
};
struct MutableRowSpan
{
    uint8_t* data = nullptr;
    size_t stride = 0;
    int rows = 0;
};

// The format an image is resampled in: its own when it has 8-bit channels in 3 or 4 bytes per
// pixel, else the nearest such format.
QImage::Format WorkingFormat(QImage::Format format);
// Bytes a pixel of the format (3 or 4 for a working format).
int BytesPerPixel(QImage::Format format);

// The vertical pass from in.rows to out.rows rows of `bytes` bytes each, with weights for
// in.rows -> out.rows; rows split across `threads` threads.
void VerticalPass(RowSpan in, MutableRowSpan out, size_t bytes, const AxisWeights& weights, int threads);
// The same with nearest-neighbour rows.
void VerticalNearest(RowSpan in, MutableRowSpan out, size_t bytes, int threads);

// The horizontal pass of every row from inPixels to outPixels pixels (out.rows == in.rows).
void HorizontalPass(RowSpan in, MutableRowSpan out, int inPixels, int outPixels, int bytesPerPixel,
    const AxisWeights& weights, int threads);
void HorizontalNearest(
    RowSpan in, MutableRowSpan out, int inPixels, int outPixels, int bytesPerPixel, int threads);

// Both passes at once, rows first: each output row is summed from the input rows into a
// row buffer of the thread's own, which the horizontal pass then reduces straight into out.
// No intermediate image is made.
void VerticalThenHorizontalPass(RowSpan in, MutableRowSpan out, int inPixels, int outPixels,
    int bytesPerPixel, const AxisWeights& vertical, const AxisWeights& horizontal, int threads);

// For premultiplied 8-bit formats: colour channels that overshot their alpha are brought back
// to it (the whole image, or `rows` rows of `pixels` pixels at `data`); other formats are left.
void ClampToAlpha(QImage& image);
void ClampToAlpha(uint8_t* data, size_t stride, int pixels, int rows, QImage::Format format);

// One output row of a vertical pass: out[x] = sum over k < taps of weights[k] * rows[k][x],
// in the fixed point of ResampleWeights.h, rounded and clamped to 0..255, for x < bytes.
// Every byte is treated alike, so any pixel layout works.
void VerticalRow(const uint8_t* const* rows, const int16_t* weights, int taps, uint8_t* out, size_t bytes);
// The plain loop, which the compiler vectorises.
void VerticalRowPlain(
    const uint8_t* const* rows, const int16_t* weights, int taps, uint8_t* out, size_t bytes);
// The same with the processor's multiply-add pairs; false (nothing written) where it has none.
bool VerticalRowFast(
    const uint8_t* const* rows, const int16_t* weights, int taps, uint8_t* out, size_t bytes);

// One output row of a horizontal pass over pixels of 3 or 4 bytes: output pixel i is the
// weighted sum of the count[i] input pixels from first[i], weights at weights + i * stride.
void HorizontalRow(const uint8_t* in, uint8_t* out, int outPixels, int bytesPerPixel, const int* first,
    const int* count, const int16_t* weights, int stride);

} // namespace Platform
