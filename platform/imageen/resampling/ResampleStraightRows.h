// Stands in for the image library's vertical resampling of 8-bit straight-alpha rows.
// SPDX-License-Identifier: MIT
#pragma once

#include "ResamplePasses.h"

namespace Platform {

// Whether rows of `format` can take StraightAlphaVerticalPass: four bytes a pixel with straight
// alpha last in memory (RGBA8888; ARGB32 on little-endian machines).
bool StraightAlphaRowsOf(QImage::Format format);

// The vertical pass of such rows in integers, colour weighted by alpha as the float pass does
// (out colour = sum(w * a * c) / sum(w * a), alpha = sum(w * a), colour 0 where alpha rounds
// to 0): each tap row is taken once to 16-bit premultiplied samples (a * c, and a), which
// multiply-add pairs sum with the 14-bit weights exactly; one division a pixel at the end.
// Every build (plain, AVX2) gives the same bits. False, with nothing written, when the weights
// swing so far that the 32-bit sums could overflow.
bool StraightAlphaVerticalPass(RowSpan in, MutableRowSpan out, int pixels, const AxisWeights& weights, int threads);

// The pass's pieces, for rows resampled as they arrive. Whether the pass takes these weights
// (its 32-bit sums cannot overflow):
bool StraightAlphaWeightsFit(const AxisWeights& weights);
// One tap row taken to the pass's premultiplied samples, four a pixel:
void PremultiplyStraightRow(const uint8_t* in, int16_t* out, int pixels);
// One output row of `pixels` pixels from `taps` such tap rows and their weights:
void StraightAlphaRow(const int16_t* const* rows, const int16_t* weights, int taps, int pixels, uint8_t* out);

} // namespace Platform
