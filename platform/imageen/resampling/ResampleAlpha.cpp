// Stands in for the image library's resampling of pictures with straight (unassociated) alpha.
// SPDX-License-Identifier: MIT
#include "ResampleAlpha.h"

#include "RowThreads.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Platform {

namespace {

// Sums of one pixel's taps: alpha-weighted colour and alpha, in units of WeightOne.
struct Sums
{
    int64_t colour[3] = { 0, 0, 0 };
    int64_t alpha = 0;
};

inline void addTap(Sums& s, const uint8_t* p, int32_t weight, int alphaOffset)
{
    const int64_t wa = int64_t(weight) * p[alphaOffset];
    s.alpha += wa;
    for (int c = 0, k = 0; c < 4; ++c)
        if (c != alphaOffset)
            s.colour[k++] += wa * p[c];
}

// Rounds as the plain passes do (half up), so that even alpha gives their very bytes.
inline void store(const Sums& s, uint8_t* out, int alphaOffset)
{
    const int64_t alpha = (s.alpha + WeightOne / 2) >> WeightBits;
    out[alphaOffset] = uint8_t(std::clamp<int64_t>(alpha, 0, 255));
    for (int c = 0, k = 0; c < 4; ++c) {
        if (c == alphaOffset)
            continue;
        const int64_t v = s.alpha > 0 ? (2 * s.colour[k] + s.alpha) / (2 * s.alpha) : 0;
        out[c] = uint8_t(std::clamp<int64_t>(v, 0, 255));
        ++k;
    }
}

int grainFor(size_t work)
{
    return int(std::max<size_t>(1, (size_t(256) << 10) / std::max<size_t>(1, work)));
}

} // namespace

int StraightAlphaOffset(QImage::Format workingFormat)
{
    if (workingFormat == QImage::Format_RGBA8888)
        return 4;
    if (workingFormat == QImage::Format_ARGB32)
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 4 : 1;
    return 0;
}

void AlphaVerticalPass(RowSpan in, MutableRowSpan out, int pixels, int alphaOffset, const AxisWeights& weights, int threads)
{
    RunInParallel(out.rows, threads, grainFor(size_t(pixels) * 4 * size_t(weights.stride)), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const int taps = weights.count[size_t(y)];
            const int16_t* w = weights.of(y);
            const uint8_t* first = in.data + size_t(weights.first[size_t(y)]) * in.stride;
            uint8_t* row = out.data + size_t(y) * out.stride;
            for (int x = 0; x < pixels; ++x) {
                Sums s;
                for (int k = 0; k < taps; ++k)
                    addTap(s, first + size_t(k) * in.stride + size_t(x) * 4, w[k], alphaOffset);
                store(s, row + size_t(x) * 4, alphaOffset);
            }
        }
    });
}

void AlphaHorizontalPass(
    RowSpan in, MutableRowSpan out, int, int outPixels, int alphaOffset, const AxisWeights& weights, int threads)
{
    RunInParallel(out.rows, threads, grainFor(size_t(outPixels) * 4 * size_t(weights.stride)), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uint8_t* src = in.data + size_t(y) * in.stride;
            uint8_t* row = out.data + size_t(y) * out.stride;
            for (int i = 0; i < outPixels; ++i) {
                Sums s;
                const int16_t* w = weights.of(i);
                const uint8_t* p = src + size_t(weights.first[size_t(i)]) * 4;
                for (int k = 0; k < weights.count[size_t(i)]; ++k)
                    addTap(s, p + size_t(k) * 4, w[k], alphaOffset);
                store(s, row + size_t(i) * 4, alphaOffset);
            }
        }
    });
}

void AlphaVerticalThenHorizontalPass(RowSpan in, MutableRowSpan out, int inPixels, int outPixels, int alphaOffset,
    const AxisWeights& vertical, const AxisWeights& horizontal, int threads)
{
    RunInParallel(out.rows, threads, grainFor(size_t(inPixels) * 4 * size_t(vertical.stride)), [&](int begin, int end) {
        // One row of the vertical sums, kept unrounded, is what the horizontal pass reduces.
        std::vector<Sums> sums(static_cast<size_t>(inPixels));
        for (int y = begin; y < end; ++y) {
            const int taps = vertical.count[size_t(y)];
            const int16_t* wv = vertical.of(y);
            const uint8_t* first = in.data + size_t(vertical.first[size_t(y)]) * in.stride;
            for (int x = 0; x < inPixels; ++x) {
                Sums s;
                for (int k = 0; k < taps; ++k)
                    addTap(s, first + size_t(k) * in.stride + size_t(x) * 4, wv[k], alphaOffset);
                sums[size_t(x)] = s;
            }
            uint8_t* row = out.data + size_t(y) * out.stride;
            for (int i = 0; i < outPixels; ++i) {
                const int16_t* wh = horizontal.of(i);
                const int from = horizontal.first[size_t(i)];
                Sums total;
                for (int k = 0; k < horizontal.count[size_t(i)]; ++k) {
                    const Sums& s = sums[size_t(from) + size_t(k)];
                    total.alpha += wh[k] * s.alpha;
                    for (int c = 0; c < 3; ++c)
                        total.colour[c] += wh[k] * s.colour[c];
                }
                // Back to units of WeightOne, rounded half up like the plain passes.
                total.alpha = (total.alpha + WeightOne / 2) >> WeightBits;
                for (int c = 0; c < 3; ++c)
                    total.colour[c] = (total.colour[c] + WeightOne / 2) >> WeightBits;
                store(total, row + size_t(i) * 4, alphaOffset);
            }
        }
    });
}

} // namespace Platform
