// Stands in for the image library's filter kernels and the weights it derives from them.
// SPDX-License-Identifier: MIT
#pragma once

#include "Resampler.h"

#include <cstdint>
#include <vector>

namespace Platform {

// Fixed point of the weights: each output sample is the sum of weight * input over its taps,
// the weights of one sample summing to exactly 1 << WeightBits.
constexpr int WeightBits = 14;
constexpr int32_t WeightOne = 1 << WeightBits;

// How one axis of length `in` maps onto length `out`: for output i, the `count[i]` taps
// starting at input `first[i]` with the weights at weights[i * stride].
template<typename Weight>
struct AxisWeightsOf
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<Weight> weights;
    int stride = 0;

    const Weight* of(int i) const { return weights.data() + size_t(i) * size_t(stride); }
};
// In the fixed point above.
using AxisWeights = AxisWeightsOf<int16_t>;
// As floats summing to 1, untrimmed: for 16-bit samples, whose precision the 14-bit fixed point
// would not keep.
using RealAxisWeights = AxisWeightsOf<float>;

// The filter kernels, each with its support (half-width in input samples at scale 1).
double FilterSupport(TResampleFilter filter);
double FilterValue(TResampleFilter filter, double x);

// Weights of `filter` for in -> out (both >= 1). When shrinking, the kernel is widened by
// in / out; taps past either edge are dropped and the rest renormalised. Zero taps at both
// ends are trimmed.
AxisWeights ComputeWeights(int in, int out, TResampleFilter filter);

// The same weights as floats (see RealAxisWeights).
RealAxisWeights ComputeRealWeights(int in, int out, TResampleFilter filter);

// Area-average weights for shrinking (each input sample weighs by how much of it the output
// sample covers); for enlarging, a triangle kernel. Used for display copies.
AxisWeights ComputeAreaWeights(int in, int out);

// Input index that output i takes under nearest-neighbour sampling.
std::vector<int> NearestIndices(int in, int out);

} // namespace Platform
