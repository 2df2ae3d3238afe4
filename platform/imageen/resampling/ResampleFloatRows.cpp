// Stands in for the image library's vertical resampling of 16-bit and straight-alpha rows.
// SPDX-License-Identifier: MIT
#include "ResampleFloatRows.h"

#include "RowThreads.h"
#include "VectorClones.h"

#include <algorithm>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(QUORREL_SCALAR_ONLY)
#include <immintrin.h>
#define QUORREL_X86_ROWS 1
#endif

namespace Platform {

// This file is built without fused multiply-adds, so every build of its loops sums the same
// products in the same order.

namespace {

// Pixels of one strip: the floats of a strip's taps stay in the first cache levels.
constexpr int StripSamples = 2048;

template<typename T>
constexpr float maxOf()
{
    return float(T(~T(0)));
}

template<typename T>
[[gnu::always_inline]] inline T toSample(float v)
{
    v = v < 0.0f ? 0.0f : v;
    v = v > maxOf<T>() ? maxOf<T>() : v;
    return T(int(v + 0.5f));
}

// The row loops below come in one build per vector unit (the pass inlines the one it needs);
// pixels of four samples with alpha last (RGBA8888, RGBA64, ARGB32 on little-endian machines)
// have loops of their own that the compiler vectorises, other layouts the general ones.
template<typename T>
[[gnu::always_inline]] inline void widen(const T* in, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = float(in[i]);
}

// Colour multiplied by its alpha, alpha as it is.
template<typename T>
[[gnu::always_inline]] inline void premultiplyAlphaLast(const T* in, float* out, int count)
{
    for (int p = 0; p < count; p += 4) {
        const float a = float(in[p + 3]);
        out[p] = float(in[p]) * a;
        out[p + 1] = float(in[p + 1]) * a;
        out[p + 2] = float(in[p + 2]) * a;
        out[p + 3] = a;
    }
}

template<typename T>
[[gnu::always_inline]] inline void narrow(const float* in, T* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = toSample<T>(in[i]);
}

// Sums of premultiplied colour back to straight colour; nothing where alpha rounds to 0.
template<typename T>
[[gnu::always_inline]] inline void unpremultiplyAlphaLast(const float* in, T* out, int count)
{
    for (int p = 0; p < count; p += 4) {
        const float sum = in[p + 3];
        const T a = toSample<T>(sum);
        const bool shown = a != 0;
        for (int c = 0; c < 3; ++c) {
            const T v = toSample<T>(in[p + c] / (shown ? sum : 1.0f));
            out[p + c] = shown ? v : T(0);
        }
        out[p + 3] = a;
    }
}

template<typename T>
[[gnu::always_inline]] inline void holdWithinAlphaLast(const float* in, T* out, int count)
{
    for (int p = 0; p < count; p += 4) {
        const T a = toSample<T>(in[p + 3]);
        for (int c = 0; c < 3; ++c)
            out[p + c] = std::min(toSample<T>(in[p + c]), a);
        out[p + 3] = a;
    }
}

#ifdef QUORREL_X86_ROWS

// The straight-alpha loops of pixels with alpha last, two pixels a vector, by the same
// operations as the plain ones above (exact conversions, one multiplication or division each,
// the same clamping and rounding), so their results are the same bits.
template<typename T>
__attribute__((target("avx2"))) inline __m256 twoPixels(const T* in)
{
    if constexpr (sizeof(T) == 1)
        return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in))));
    else
        return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))));
}

template<typename T>
__attribute__((target("avx2"))) void premultiplyAlphaLastAvx2(const T* in, float* out, int count)
{
    const __m256 ones = _mm256_set1_ps(1.0f);
    int p = 0;
    for (; p + 8 <= count; p += 8) {
        const __m256 v = twoPixels(in + p);
        const __m256 alpha = _mm256_permute_ps(v, _MM_SHUFFLE(3, 3, 3, 3));
        _mm256_storeu_ps(out + p, _mm256_mul_ps(v, _mm256_blend_ps(alpha, ones, 0x88)));
    }
    premultiplyAlphaLast(in + p, out + p, count - p);
}

// toSample() of eight samples.
template<typename T>
__attribute__((target("avx2"))) inline __m256i level(__m256 v)
{
    const __m256 held = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(maxOf<T>()));
    return _mm256_cvttps_epi32(_mm256_add_ps(held, _mm256_set1_ps(0.5f)));
}

// Two pixels' samples: colour divided by the alpha sum where alpha rounds to more than 0, else 0.
template<typename T>
__attribute__((target("avx2"))) inline __m256i unpremultiplyTwo(__m256 sums)
{
    const __m256 alphaSum = _mm256_permute_ps(sums, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256i alpha = level<T>(alphaSum);
    const __m256i shown = _mm256_cmpgt_epi32(alpha, _mm256_setzero_si256());
    const __m256 divisor = _mm256_blendv_ps(_mm256_set1_ps(1.0f), alphaSum, _mm256_castsi256_ps(shown));
    const __m256 colour = _mm256_blend_ps(_mm256_div_ps(sums, divisor), sums, 0x88);
    return _mm256_and_si256(level<T>(colour), shown);
}

template<typename T>
__attribute__((target("avx2"))) void unpremultiplyAlphaLastAvx2(const float* in, T* out, int count)
{
    int p = 0;
    for (; p + 16 <= count; p += 16) {
        // Pixels 0 and 1, 2 and 3 packed to 16 bits as 0 2 1 3, then put in order.
        const __m256i packed = _mm256_permute4x64_epi64(
            _mm256_packus_epi32(unpremultiplyTwo<T>(_mm256_loadu_ps(in + p)), unpremultiplyTwo<T>(_mm256_loadu_ps(in + p + 8))),
            _MM_SHUFFLE(3, 1, 2, 0));
        if constexpr (sizeof(T) == 1)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p),
                _mm_packus_epi16(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1)));
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + p), packed);
    }
    unpremultiplyAlphaLast(in + p, out + p, count - p);
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif

// The straight-alpha loops of pixels with alpha last: AVX2 where the processor has it.
template<typename T>
void premultiplyAlphaLastBest(const T* in, float* out, int count)
{
#ifdef QUORREL_X86_ROWS
    if (hasAvx2())
        return premultiplyAlphaLastAvx2(in, out, count);
#endif
    premultiplyAlphaLast(in, out, count);
}

template<typename T>
void unpremultiplyAlphaLastBest(const float* in, T* out, int count)
{
#ifdef QUORREL_X86_ROWS
    if (hasAvx2())
        return unpremultiplyAlphaLastAvx2(in, out, count);
#endif
    unpremultiplyAlphaLast(in, out, count);
}

// count samples of a row to floats; with straight alpha each colour multiplied by its alpha.
template<typename T>
QUORREL_VECTOR_CLONES void toFloats(const T* in, float* out, int count, const FloatRowLayout& layout)
{
    if (layout.alpha != FloatRowLayout::Alpha::Straight) {
        widen(in, out, count);
        return;
    }
    if (layout.channels == 4 && layout.alphaIndex == 3) {
        premultiplyAlphaLastBest(in, out, count);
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
QUORREL_VECTOR_CLONES void fromFloats(const float* in, T* out, int count, const FloatRowLayout& layout)
{
    const int channels = layout.channels;
    const bool alphaLast = channels == 4 && layout.alphaIndex == 3;
    switch (layout.alpha) {
    case FloatRowLayout::Alpha::None:
        narrow(in, out, count);
        break;
    case FloatRowLayout::Alpha::Premultiplied:
        if (alphaLast) {
            holdWithinAlphaLast(in, out, count);
            break;
        }
        for (int p = 0; p < count; p += channels) {
            const T a = toSample<T>(in[p + layout.alphaIndex]);
            for (int c = 0; c < channels; ++c)
                out[p + c] = c == layout.alphaIndex ? a : std::min(toSample<T>(in[p + c]), a);
        }
        break;
    case FloatRowLayout::Alpha::Straight:
        if (alphaLast) {
            unpremultiplyAlphaLastBest(in, out, count);
            break;
        }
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

void FloatRowToFloats(const uint8_t* in, float* out, int count, const FloatRowLayout& layout)
{
    if (layout.sampleBytes == 2)
        toFloats(reinterpret_cast<const uint16_t*>(in), out, count, layout);
    else
        toFloats(in, out, count, layout);
}

void FloatRowFromFloats(const float* in, uint8_t* out, int count, const FloatRowLayout& layout)
{
    if (layout.sampleBytes == 2)
        fromFloats(in, reinterpret_cast<uint16_t*>(out), count, layout);
    else
        fromFloats(in, out, count, layout);
}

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
    if (taps < 1) {
        std::fill_n(out, count, 0.0f);
        return;
    }
    // The row (a strip that stays in the first cache level) takes the taps four at a time.
    const float* first = rows[0];
    const float w0 = weights[0];
    for (size_t x = 0; x < count; ++x)
        out[x] = w0 * first[x];
    int k = 1;
    for (; k + 4 <= taps; k += 4) {
        const float* r0 = rows[k];
        const float* r1 = rows[k + 1];
        const float* r2 = rows[k + 2];
        const float* r3 = rows[k + 3];
        const float a0 = weights[k], a1 = weights[k + 1], a2 = weights[k + 2], a3 = weights[k + 3];
        for (size_t x = 0; x < count; ++x) {
            float acc = out[x];
            acc += a0 * r0[x];
            acc += a1 * r1[x];
            acc += a2 * r2[x];
            acc += a3 * r3[x];
            out[x] = acc;
        }
    }
    for (; k < taps; ++k) {
        const float* r = rows[k];
        const float w = weights[k];
        for (size_t x = 0; x < count; ++x)
            out[x] += w * r[x];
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
