// Stands in for the image library's resampling of pictures with straight (unassociated) alpha.
// SPDX-License-Identifier: MIT
#pragma once

#include "ResamplePasses.h"

namespace Platform {

// Pictures of 4 bytes a pixel with straight alpha (ARGB32, RGBA8888) are filtered with each
// colour weighed by its alpha: out = sum(w * a * c) / sum(w * a), alpha = sum(w * a). The
// colour of fully transparent pixels then never shows in visible ones, and where alpha is
// even the result is exactly the plain per-channel filter's. 0 when the format has no
// straight alpha, else the byte offset of alpha within a pixel plus one.
int StraightAlphaOffset(QImage::Format workingFormat);

// The passes of ResamplePasses.h for such pictures; alphaOffset is StraightAlphaOffset() - 1.
void AlphaVerticalPass(RowSpan in, MutableRowSpan out, int pixels, int alphaOffset, const AxisWeights& weights, int threads);
void AlphaHorizontalPass(
    RowSpan in, MutableRowSpan out, int inPixels, int outPixels, int alphaOffset, const AxisWeights& weights, int threads);
void AlphaVerticalThenHorizontalPass(RowSpan in, MutableRowSpan out, int inPixels, int outPixels, int alphaOffset,
    const AxisWeights& vertical, const AxisWeights& horizontal, int threads);

} // namespace Platform
