// Stands in for the image library's vertical resampling of 16-bit and straight-alpha rows.
// SPDX-License-Identifier: MIT
#pragma once

#include "ResamplePasses.h"

#include <QImage>

namespace Platform {

// How the samples of a row lie for the float vertical pass: 1 or 2 bytes a sample,
// `channels` samples a pixel, and which of them is alpha (-1: none).
struct FloatRowLayout
{
    enum class Alpha { None, Straight, Premultiplied };
    int sampleBytes = 1;
    int channels = 4;
    int alphaIndex = -1;
    Alpha alpha = Alpha::None;
};

// The layout of rows of `format` when they go through the float pass: the 16-bit formats
// (Grayscale16, RGBX64, RGBA64, RGBA64_Premultiplied), whose samples the 14-bit fixed point
// would not keep exactly, and 8-bit straight alpha (ARGB32, RGBA8888), whose colour is
// weighted by alpha (where StraightAlphaVerticalPass cannot take it). False for every other
// format.
bool FloatRowLayoutOf(QImage::Format format, FloatRowLayout& layout);

// The vertical pass in single-precision floats from in.rows to out.rows rows of `pixels`
// pixels, with weights for in.rows -> out.rows; rows split across `threads` threads. Straight
// alpha is filtered as premultiplied colour: out colour = sum(w * a * c) / sum(w * a), alpha =
// sum(w * a), so the colour of transparent pixels never shows and a fully transparent area
// stays alpha 0 with colour 0; premultiplied colour is held within its alpha after rounding.
// Each input row is taken to floats once for all the output rows that read it.
void FloatVerticalPass(
    RowSpan in, MutableRowSpan out, int pixels, FloatRowLayout layout, const RealAxisWeights& weights, int threads);

// The pass's pieces, for rows resampled as they arrive: `count` samples of a row (at the
// layout's sample size) taken to the floats the pass sums, straight alpha premultiplied ...
void FloatRowToFloats(const uint8_t* in, float* out, int count, const FloatRowLayout& layout);
// ... and the sums of an output row back to samples.
void FloatRowFromFloats(const float* in, uint8_t* out, int count, const FloatRowLayout& layout);

// One output row: out[x] = sum over k < taps of weights[k] * rows[k][x] (rows read from
// `rows`, which must not overlap out), summed in the order of the taps, multiplications and additions never fused, so that every build of the loop (plain,
// or for wider vector units, picked at load time) gives the same bits.
void FloatVerticalRow(const float* const* rows, const float* weights, int taps, float* out, size_t count);

} // namespace Platform
