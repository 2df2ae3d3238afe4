// Stands in for the image library's vertical resampling of 8-bit straight-alpha rows.
// SPDX-License-Identifier: MIT
#include "ResampleStraightRows.h"

#include "RowThreads.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(QUORREL_SCALAR_ONLY)
#include <immintrin.h>
#define QUORREL_X86_STRAIGHT 1
#endif

namespace Platform {

namespace {

// Pixels of one strip: a strip's premultiplied tap rows (8 bytes a pixel) stay in the first
// cache levels.
constexpr int StripPixels = 512;

// Premultiplied samples run from 0 to 255 * 255; less Offset they fit signed 16 bits, which the
// multiply-add pairs take. The sums get Offset * (sum of the weights) back.
constexpr int32_t Offset = 32768;
constexpr int32_t Half = WeightOne / 2;

// Colour as a * c, alpha as a, each less Offset.
void premultiplyPlain(const uint8_t* in, int16_t* out, int pixels)
{
    for (int p = 0; p < 4 * pixels; p += 4) {
        const int32_t a = in[p + 3];
        for (int c = 0; c < 3; ++c)
            out[p + c] = int16_t(int32_t(in[p + c]) * a - Offset);
        out[p + 3] = int16_t(a - Offset);
    }
}

// One pixel from its four sums (in units of WeightOne): alpha rounded half up, colour the
// premultiplied sum times the alpha sum's reciprocal (one division a pixel), rounded half up;
// all held within 0..255.
inline void finishPixel(const int32_t* sums, uint8_t* out)
{
    const int32_t alpha = std::clamp((sums[3] + Half) >> WeightBits, 0, 255);
    if (alpha == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const float reciprocal = 1.0f / float(sums[3]);
    for (int c = 0; c < 3; ++c)
        out[c] = uint8_t(std::clamp(int(float(sums[c]) * reciprocal + 0.5f), 0, 255));
    out[3] = uint8_t(alpha);
}

// Samples [from, end) of one output row from the premultiplied tap rows; base is Offset * sum w.
void sumPlain(const int16_t* const* rows, const int16_t* weights, int taps, int32_t base, int from, int end, uint8_t* out)
{
    for (int s = from; s < end; s += 4) {
        int32_t sums[4] = { base, base, base, base };
        for (int k = 0; k < taps; ++k)
            for (int c = 0; c < 4; ++c)
                sums[c] += int32_t(weights[k]) * int32_t(rows[k][s + c]);
        finishPixel(sums, out + s);
    }
}

#ifdef QUORREL_X86_STRAIGHT

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Eight pixels at a time: bytes widened to 16 bits, each multiplied by its pixel's alpha (alpha
// by 1), less Offset; the same integers as premultiplyPlain.
__attribute__((target("avx2"))) void premultiplyAvx2(const uint8_t* in, int16_t* out, int pixels)
{
    // Words 3 and 7 of each half (the two pixels' alpha) spread over their pixels.
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
        7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i offset = _mm256_set1_epi16(int16_t(0x8000));
    int p = 0;
    for (; p + 4 <= pixels; p += 4) {
        const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * p)));
        const __m256i by = _mm256_blend_epi16(_mm256_shuffle_epi8(v, spread), ones, 0x88);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + 4 * p), _mm256_xor_si256(_mm256_mullo_epi16(v, by), offset));
    }
    premultiplyPlain(in + 4 * p, out + 4 * p, pixels - p);
}

// Two pixels' sums (one a 128-bit half) to their samples as 32-bit integers, as finishPixel:
// `reciprocal` holds 1 / (alpha sum) of each pixel all over its half, 0 where alpha rounds to
// 0, which makes the colour 0; alpha then is at most 0, which the packs take to 0.
__attribute__((target("avx2"))) inline __m256i finishTwo(__m256i sums, __m256 reciprocal)
{
    const __m256i alpha = _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(Half)), WeightBits);
    const __m256i colour = _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sums), reciprocal), _mm256_set1_ps(0.5f)));
    return _mm256_blend_epi32(colour, alpha, 0x88);
}

__attribute__((target("avx2"))) void sumAvx2(
    const int16_t* const* rows, const int16_t* weights, int taps, int32_t base, int pixels, uint8_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const int end = 4 * pixels;
    int s = 0;
    for (; s + 32 <= end; s += 32) {
        // Pixels 0 and 2 in acc[0], 1 and 3 in acc[1], 4 and 6 in acc[2], 5 and 7 in acc[3].
        __m256i acc[4];
        for (__m256i& a : acc)
            a = _mm256_set1_epi32(base);
        for (int k = 0; k < taps; k += 2) {
            const bool pair = k + 1 < taps;
            const uint32_t w0 = uint16_t(weights[k]);
            const uint32_t w1 = pair ? uint16_t(weights[k + 1]) : 0u;
            const __m256i w = _mm256_set1_epi32(int32_t(w0 | (w1 << 16)));
            for (int h = 0; h < 2; ++h) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + s + 16 * h));
                const __m256i b = pair
                    ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + s + 16 * h))
                    : zero;
                acc[2 * h] = _mm256_add_epi32(acc[2 * h], _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w));
                acc[2 * h + 1] = _mm256_add_epi32(acc[2 * h + 1], _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w));
            }
        }
        // The eight alpha sums in one vector (pixels 0 1 4 5 | 2 3 6 7) for one division, the
        // reciprocals then spread back over their pixels.
        const __m256 alpha01 = _mm256_shuffle_ps(
            _mm256_cvtepi32_ps(acc[0]), _mm256_cvtepi32_ps(acc[1]), _MM_SHUFFLE(3, 3, 3, 3));
        const __m256 alpha45 = _mm256_shuffle_ps(
            _mm256_cvtepi32_ps(acc[2]), _mm256_cvtepi32_ps(acc[3]), _MM_SHUFFLE(3, 3, 3, 3));
        // Alpha rounds to more than 0 where its sum is at least Half; the conversion to floats keeps
        // the order of the sums and Half exactly.
        const __m256 alphaSums = _mm256_shuffle_ps(alpha01, alpha45, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 reciprocals = _mm256_and_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), alphaSums),
            _mm256_cmp_ps(alphaSums, _mm256_set1_ps(float(Half)), _CMP_GE_OQ));
        const __m256i words0 = _mm256_packs_epi32(finishTwo(acc[0], _mm256_permute_ps(reciprocals, 0x00)),
            finishTwo(acc[1], _mm256_permute_ps(reciprocals, 0x55)));
        const __m256i words1 = _mm256_packs_epi32(finishTwo(acc[2], _mm256_permute_ps(reciprocals, 0xAA)),
            finishTwo(acc[3], _mm256_permute_ps(reciprocals, 0xFF)));
        // Pixels 0 1 | 2 3 and 4 5 | 6 7 as 16 bits, then bytes, held within 0..255 by the
        // saturating packs.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words0, words1), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + s), bytes);
    }
    sumPlain(rows, weights, taps, base, s, end, out);
}

#endif

} // namespace

void PremultiplyStraightRow(const uint8_t* in, int16_t* out, int pixels)
{
#ifdef QUORREL_X86_STRAIGHT
    if (hasAvx2())
        return premultiplyAvx2(in, out, pixels);
#endif
    premultiplyPlain(in, out, pixels);
}

namespace {

// `pixels` pixels of one output row.
void sum(const int16_t* const* rows, const int16_t* weights, int taps, int32_t base, int pixels, uint8_t* out)
{
#ifdef QUORREL_X86_STRAIGHT
    if (hasAvx2())
        return sumAvx2(rows, weights, taps, base, pixels, out);
#endif
    sumPlain(rows, weights, taps, base, 0, 4 * pixels, out);
}

} // namespace

// Whether every row's sums stay within 32 bits: |sum of w * (p - Offset)| is at most
// Offset * sum |w|, and Offset * sum w comes on top.
bool StraightAlphaWeightsFit(const AxisWeights& weights)
{
    for (size_t y = 0; y < weights.count.size(); ++y) {
        const int16_t* w = weights.of(int(y));
        int64_t swing = 0;
        int64_t total = 0;
        for (int k = 0; k < weights.count[y]; ++k) {
            swing += std::abs(int32_t(w[k]));
            total += w[k];
        }
        if (Offset * (swing + std::abs(total)) + Half >= (int64_t(1) << 31))
            return false;
    }
    return true;
}

void StraightAlphaRow(const int16_t* const* rows, const int16_t* weights, int taps, int pixels, uint8_t* out)
{
    int32_t total = 0;
    for (int k = 0; k < taps; ++k)
        total += weights[k];
    sum(rows, weights, taps, Offset * total, pixels, out);
}

bool StraightAlphaRowsOf(QImage::Format format)
{
    return format == QImage::Format_RGBA8888 || (format == QImage::Format_ARGB32 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
}

bool StraightAlphaVerticalPass(RowSpan in, MutableRowSpan out, int pixels, const AxisWeights& weights, int threads)
{
    if (!StraightAlphaWeightsFit(weights))
        return false;
    const int strip = std::min(StripPixels, std::max(1, pixels));
    const int ringRows = std::max(1, weights.stride);
    const size_t rowWork = size_t(pixels) * 4 * size_t(ringRows);
    // Chunks long enough that the rows read at their start are premultiplied few times over.
    const int grain = std::max(16, int((size_t(256) << 10) / std::max<size_t>(1, rowWork)));
    RunInParallel(out.rows, threads, grain, [&](int begin, int end) {
        // Input row j's premultiplied strip sits in slot j % ringRows while the output rows need it.
        const size_t slotSamples = size_t(strip) * 4;
        std::vector<int16_t> ring(size_t(ringRows) * slotSamples);
        std::vector<int> held(static_cast<size_t>(ringRows));
        std::vector<const int16_t*> taps(static_cast<size_t>(ringRows));
        for (int from = 0; from < pixels; from += strip) {
            const int count = std::min(strip, pixels - from);
            std::fill(held.begin(), held.end(), -1);
            for (int y = begin; y < end; ++y) {
                const int first = weights.first[size_t(y)];
                const int n = weights.count[size_t(y)];
                const int16_t* w = weights.of(y);
                for (int k = 0; k < n; ++k) {
                    const int j = first + k;
                    const size_t slot = size_t(j % ringRows);
                    int16_t* samples = ring.data() + slot * slotSamples;
                    if (held[slot] != j) {
                        PremultiplyStraightRow(in.data + size_t(j) * in.stride + size_t(from) * 4, samples, count);
                        held[slot] = j;
                    }
                    taps[size_t(k)] = samples;
                }
                StraightAlphaRow(taps.data(), w, n, count, out.data + size_t(y) * out.stride + size_t(from) * 4);
            }
        }
    });
    return true;
}

} // namespace Platform
