// Stands in for the image library's vertical resampling of 16-bit and straight-alpha rows.
// SPDX-License-Identifier: MIT
#include "ResampleFloatRows.h"

#include "RowThreads.h"

#include <algorithm>
#include <vector>

namespace Platform {

// As in ResamplePasses.cpp: the plain loop, built for the wider vector units too where the
// toolchain picks them at load time. This file is built without fused multiply-adds, so every
// build sums the same products in the same order.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && !defined(QUORREL_SCALAR_ONLY)
#define QUORREL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define QUORREL_VECTOR_CLONES
#endif

namespace {

// Pixels of one strip: the floats of a strip's taps stay in the first cache levels.
constexpr int StripSamples = 2048;

template<typename T>
constexpr float maxOf()
{
    return float(T(~T(0)));
}

template<typename T>
inline T toSample(float v)
{
    v = v < 0.0f ? 0.0f : (v > maxOf<T>() ? maxOf<T>() : v);
    return T(v + 0.5f);
}

// count samples of a row to floats; with straight alpha each colour multiplied by its alpha.
template<typename T>
void toFloats(const T* in, float* out, int count, const FloatRowLayout& layout)
{
    if (layout.alpha != FloatRowLayout::Alpha::Straight) {
        for (int i = 0; i < count; ++i)
            out[i] = float(in[i]);
        return;
    }
    const int channels = layout.channels;
    for (int p = 0; p < count; p += channels) {
        const float a = float(in[p + layout.alphaIndex]);
        for (int c = 0; c < channels; ++c)
            out[p + c] = c == layout.alphaIndex ? a : float(in[p + c]) * a;
    }
}

template<typename T>
void fromFloats(const float* in, T* out, int count, const FloatRowLayout& layout)
{
    const int channels = layout.channels;
    switch (layout.alpha) {
    case FloatRowLayout::Alpha::None:
        for (int i = 0; i < count; ++i)
            out[i] = toSample<T>(in[i]);
        break;
    case FloatRowLayout::Alpha::Premultiplied:
        for (int p = 0; p < count; p += channels) {
            const T a = toSample<T>(in[p + layout.alphaIndex]);
            for (int c = 0; c < channels; ++c)
                out[p + c] = std::min(toSample<T>(in[p + c]), a);
        }
        break;
    case FloatRowLayout::Alpha::Straight:
        for (int p = 0; p < count; p += channels) {
            const float sum = in[p + layout.alphaIndex];
            const T a = toSample<T>(sum);
            for (int c = 0; c < channels; ++c)
                out[p + c] = c == layout.alphaIndex ? a : (a == 0 ? T(0) : toSample<T>(in[p + c] / sum));
        }
        break;
    }
}

template<typename T>
void pass(RowSpan in, MutableRowSpan out, int pixels, const FloatRowLayout& layout, const RealAxisWeights& weights,
    int threads)
{
    const int channels = layout.channels;
    const int samples = pixels * channels;
    const int strip = std::max(channels, StripSamples / channels * channels);
    const int ringRows = std::max(1, weights.stride);
    const size_t rowWork = size_t(samples) * size_t(ringRows) * sizeof(T);
    // Chunks long enough that the rows read at their start are taken to floats few times over.
    const int grain = std::max(16, int((size_t(256) << 10) / std::max<size_t>(1, rowWork)));
    RunInParallel(out.rows, threads, grain, [&](int begin, int end) {
        // Input row j's floats sit in slot j % ringRows while the output rows need it.
        std::vector<float> ring(static_cast<size_t>(ringRows) * static_cast<size_t>(strip));
        std::vector<int> held(static_cast<size_t>(ringRows));
        std::vector<float> sums(static_cast<size_t>(strip));
        std::vector<const float*> taps(static_cast<size_t>(ringRows));
        for (int from = 0; from < samples; from += strip) {
            const int count = std::min(strip, samples - from);
            std::fill(held.begin(), held.end(), -1);
            for (int y = begin; y < end; ++y) {
                const int first = weights.first[size_t(y)];
                const int n = weights.count[size_t(y)];
                for (int k = 0; k < n; ++k) {
                    const int j = first + k;
                    const size_t slot = size_t(j % ringRows);
                    float* floats = ring.data() + slot * size_t(strip);
                    if (held[slot] != j) {
                        toFloats(reinterpret_cast<const T*>(in.data + size_t(j) * in.stride) + from, floats, count,
                            layout);
                        held[slot] = j;
                    }
                    taps[size_t(k)] = floats;
                }
                FloatVerticalRow(taps.data(), weights.of(y), n, sums.data(), size_t(count));
                fromFloats(sums.data(), reinterpret_cast<T*>(out.data + size_t(y) * out.stride) + from, count, layout);
            }
        }
    });
}

} // namespace

bool FloatRowLayoutOf(QImage::Format format, FloatRowLayout& layout)
{
    using Alpha = FloatRowLayout::Alpha;
    switch (format) {
    case QImage::Format_Grayscale16:
        layout = { 2, 1, -1, Alpha::None };
        return true;
    case QImage::Format_RGBX64:
        layout = { 2, 4, -1, Alpha::None };
        return true;
    case QImage::Format_RGBA64:
        layout = { 2, 4, 3, Alpha::Straight };
        return true;
    case QImage::Format_RGBA64_Premultiplied:
        layout = { 2, 4, 3, Alpha::Premultiplied };
        return true;
    case QImage::Format_RGBA8888:
        layout = { 1, 4, 3, Alpha::Straight };
        return true;
    case QImage::Format_ARGB32: // 0xAARRGGBB in the machine's byte order
        layout = { 1, 4, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0, Alpha::Straight };
        return true;
    default:
        return false;
    }
}

QUORREL_VECTOR_CLONES
void FloatVerticalRow(const float* const* rows, const float* weights, int taps, float* out, size_t count)
{
    // A block of the row is summed over all taps in registers and stored once.
    constexpr size_t Block = 64;
    size_t x = 0;
    for (; x + Block <= count; x += Block) {
        float acc[Block];
        for (size_t i = 0; i < Block; ++i)
            acc[i] = 0.0f;
        for (int k = 0; k < taps; ++k) {
            const float* r = rows[k] + x;
            const float w = weights[k];
            for (size_t i = 0; i < Block; ++i)
                acc[i] += w * r[i];
        }
        for (size_t i = 0; i < Block; ++i)
            out[x + i] = acc[i];
    }
    for (; x < count; ++x) {
        float acc = 0.0f;
        for (int k = 0; k < taps; ++k)
            acc += weights[k] * rows[k][x];
        out[x] = acc;
    }
}

void FloatVerticalPass(
    RowSpan in, MutableRowSpan out, int pixels, FloatRowLayout layout, const RealAxisWeights& weights, int threads)
{
    if (layout.sampleBytes == 2)
        pass<uint16_t>(in, out, pixels, layout, weights, threads);
    else
        pass<uint8_t>(in, out, pixels, layout, weights, threads);
}

} // namespace Platform
