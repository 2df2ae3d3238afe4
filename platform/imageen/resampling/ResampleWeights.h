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
struct AxisWeights
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int16_t> weights;
    int stride = 0;

    const int16_t* of(int i) const { return weights.data() + size_t(i) * size_t(stride); }
};

// The filter kernels, each with its support (half-width in input samples at scale 1).
double FilterSupport(TResampleFilter filter);
double FilterValue(TResampleFilter filter, double x);

// Weights of `filter` for in -> out (both >= 1). When shrinking, the kernel is widened by
// in / out; taps past either edge are dropped and the rest renormalised. Zero taps at both
// ends are trimmed.
AxisWeights ComputeWeights(int in, int out, TResampleFilter filter);

// The same weights as floats summing to 1, untrimmed: for 16-bit samples, whose precision
// the 14-bit fixed point would not keep.
struct RealAxisWeights
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
    int stride = 0;

    const float* of(int i) const { return weights.data() + size_t(i) * size_t(stride); }
};
RealAxisWeights ComputeRealWeights(int in, int out, TResampleFilter filter);

// Area-average weights for shrinking (each input sample weighs by how much of it the output
// sample covers); for enlarging, a triangle kernel. Used for display copies.
AxisWeights ComputeAreaWeights(int in, int out);

// Input index that output i takes under nearest-neighbour sampling.
std::vector<int> NearestIndices(int in, int out);

} // namespace Platform
