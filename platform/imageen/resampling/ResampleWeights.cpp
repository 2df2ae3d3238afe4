// Stands in for the image library's filter kernels and the weights it derives from them.
// SPDX-License-Identifier: MIT
#include "ResampleWeights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Platform {

namespace {

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

// Keys' cubic convolution with parameter a.
double keysCubic(double x, double a)
{
    x = std::fabs(x);
    if (x < 1.0)
        return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0)
        return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
    return 0.0;
}

// Mitchell-Netravali cubic with B = C = 1/3.
double mitchell(double x)
{
    constexpr double B = 1.0 / 3.0;
    constexpr double C = 1.0 / 3.0;
    x = std::fabs(x);
    if (x < 1.0)
        return ((12.0 - 9.0 * B - 6.0 * C) * x * x * x + (-18.0 + 12.0 * B + 6.0 * C) * x * x
                   + (6.0 - 2.0 * B))
            / 6.0;
    if (x < 2.0)
        return ((-B - 6.0 * C) * x * x * x + (6.0 * B + 30.0 * C) * x * x + (-12.0 * B - 48.0 * C) * x
                   + (8.0 * B + 24.0 * C))
            / 6.0;
    return 0.0;
}

// Turns real weights (any sum that is not zero) into fixed point summing to WeightOne: each
// rounded, the rounding error given to the largest so that a flat input stays exactly flat.
void toFixed(const std::vector<double>& real, int16_t* out)
{
    double sum = 0.0;
    for (double w : real)
        sum += w;
    if (sum == 0.0)
        sum = 1.0;
    int32_t total = 0;
    size_t largest = 0;
    for (size_t k = 0; k < real.size(); ++k) {
        const double scaled = std::clamp(real[k] / sum * WeightOne, -32767.0, 32767.0);
        out[k] = static_cast<int16_t>(std::lround(scaled));
        total += out[k];
        if (std::abs(out[k]) > std::abs(out[largest]))
            largest = k;
    }
    out[largest] = static_cast<int16_t>(out[largest] + (WeightOne - total));
}

// Packs per-output real weights (first tap index and values) into AxisWeights, trimming taps
// that round to zero at either end.
AxisWeights pack(const std::vector<int>& firsts, const std::vector<std::vector<double>>& reals)
{
    const size_t out = firsts.size();
    size_t widest = 1;
    for (const auto& r : reals)
        widest = std::max(widest, r.size());

    std::vector<int16_t> fixed(widest);
    AxisWeights result;
    result.first.resize(out);
    result.count.resize(out);
    result.stride = int(widest);
    result.weights.assign(out * widest, 0);
    int trimmed = 0;
    for (size_t i = 0; i < out; ++i) {
        const auto& real = reals[i];
        toFixed(real, fixed.data());
        size_t lo = 0;
        size_t hi = real.size();
        while (hi - lo > 1 && fixed[lo] == 0)
            ++lo;
        while (hi - lo > 1 && fixed[hi - 1] == 0)
            --hi;
        result.first[i] = firsts[i] + int(lo);
        result.count[i] = int(hi - lo);
        std::copy(fixed.begin() + lo, fixed.begin() + hi, result.weights.begin() + i * widest);
        trimmed = std::max(trimmed, int(hi - lo));
    }
    // Keep the rows tight: the trimmed width is what the passes step over.
    if (trimmed < result.stride) {
        std::vector<int16_t> tight(out * size_t(trimmed));
        for (size_t i = 0; i < out; ++i)
            std::copy_n(result.weights.begin() + i * widest, trimmed, tight.begin() + i * trimmed);
        result.weights = std::move(tight);
        result.stride = trimmed;
    }
    return result;
}

} // namespace

double FilterSupport(TResampleFilter filter)
{
    switch (filter) {
    case rfNone:
    case rfBox:
        return 0.5;
    case rfTriangle:
    case rfHermite:
        return 1.0;
    case rfBell:
    case rfQuadratic:
    case rfGaussian:
        return 1.5;
    case rfBSpline:
    case rfMitchell:
    case rfLanczos2:
    case rfBicubic:
        return 2.0;
    case rfLanczos3:
        return 3.0;
    }
    return 2.0;
}

double FilterValue(TResampleFilter filter, double x)
{
    const double ax = std::fabs(x);
    switch (filter) {
    case rfNone:
    case rfBox:
        return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
    case rfTriangle:
        return ax < 1.0 ? 1.0 - ax : 0.0;
    case rfHermite:
        return ax < 1.0 ? (2.0 * ax - 3.0) * ax * ax + 1.0 : 0.0;
    case rfBell: // the quadratic B-spline
        if (ax < 0.5)
            return 0.75 - ax * ax;
        if (ax < 1.5)
            return 0.5 * (ax - 1.5) * (ax - 1.5);
        return 0.0;
    case rfQuadratic: // Dodgson's interpolating quadratic (r = 0.5)
        if (ax <= 0.5)
            return 1.0 - 2.0 * ax * ax;
        if (ax < 1.5)
            return (ax - 2.5) * ax + 1.5;
        return 0.0;
    case rfBSpline:
        if (ax < 1.0)
            return (0.5 * ax - 1.0) * ax * ax + 2.0 / 3.0;
        if (ax < 2.0)
            return (2.0 - ax) * (2.0 - ax) * (2.0 - ax) / 6.0;
        return 0.0;
    case rfLanczos3:
        return ax < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
    case rfLanczos2:
        return ax < 2.0 ? sinc(x) * sinc(x / 2.0) : 0.0;
    case rfMitchell:
        return mitchell(x);
    case rfGaussian:
        return ax < 1.5 ? std::exp(-2.0 * x * x) * std::sqrt(2.0 / std::numbers::pi) : 0.0;
    case rfBicubic:
        return keysCubic(x, -0.5);
    }
    return 0.0;
}

namespace {

// The real weights of `filter` for in -> out, each output's first tap and its taps' values.
void realWeights(int in, int out, TResampleFilter filter, std::vector<int>& firsts, std::vector<std::vector<double>>& reals)
{
    const double scale = double(in) / double(out);
    const double widen = std::max(1.0, scale);
    const double support = FilterSupport(filter) * widen;

    firsts.assign(static_cast<size_t>(out), 0);
    reals.assign(static_cast<size_t>(out), {});
    for (int i = 0; i < out; ++i) {
        const double center = (i + 0.5) * scale;
        const int lo = std::max(0, int(std::floor(center - support + 0.5)));
        const int hi = std::min(in, int(std::floor(center + support + 0.5)));
        auto& real = reals[size_t(i)];
        for (int j = lo; j < hi; ++j)
            real.push_back(FilterValue(filter, (j + 0.5 - center) / widen));
        if (real.empty()) { // a support narrower than one sample: take the nearest
            firsts[size_t(i)] = std::clamp(int(center), 0, in - 1);
            real.push_back(1.0);
        } else {
            firsts[size_t(i)] = lo;
        }
    }
}

} // namespace

AxisWeights ComputeWeights(int in, int out, TResampleFilter filter)
{
    std::vector<int> firsts;
    std::vector<std::vector<double>> reals;
    realWeights(in, out, filter, firsts, reals);
    return pack(firsts, reals);
}

RealAxisWeights ComputeRealWeights(int in, int out, TResampleFilter filter)
{
    std::vector<int> firsts;
    std::vector<std::vector<double>> reals;
    realWeights(in, out, filter, firsts, reals);
    RealAxisWeights result;
    result.first = std::move(firsts);
    for (const auto& real : reals)
        result.stride = std::max(result.stride, int(real.size()));
    result.count.resize(reals.size());
    result.weights.assign(reals.size() * size_t(result.stride), 0.0f);
    for (size_t i = 0; i < reals.size(); ++i) {
        double sum = 0.0;
        for (double w : reals[i])
            sum += w;
        if (sum == 0.0)
            sum = 1.0;
        result.count[i] = int(reals[i].size());
        for (size_t k = 0; k < reals[i].size(); ++k)
            result.weights[i * size_t(result.stride) + k] = float(reals[i][k] / sum);
    }
    return result;
}

AxisWeights ComputeAreaWeights(int in, int out)
{
    if (out >= in)
        return ComputeWeights(in, out, rfTriangle);
    const double scale = double(in) / double(out);
    std::vector<int> firsts(static_cast<size_t>(out));
    std::vector<std::vector<double>> reals(static_cast<size_t>(out));
    for (int i = 0; i < out; ++i) {
        const double from = i * scale;
        const double to = std::min(double(in), (i + 1) * scale);
        const int lo = std::min(in - 1, int(std::floor(from)));
        const int hi = std::max(lo + 1, std::min(in, int(std::ceil(to))));
        auto& real = reals[size_t(i)];
        for (int j = lo; j < hi; ++j)
            real.push_back(std::max(0.0, std::min(to, j + 1.0) - std::max(from, double(j))));
        firsts[size_t(i)] = lo;
    }
    return pack(firsts, reals);
}

std::vector<int> NearestIndices(int in, int out)
{
    std::vector<int> index(static_cast<size_t>(out));
    const double scale = double(in) / double(out);
    for (int i = 0; i < out; ++i)
        index[size_t(i)] = std::clamp(int(std::floor((i + 0.5) * scale)), 0, in - 1);
    return index;
}

} // namespace Platform
