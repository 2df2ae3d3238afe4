// Stands in for the image library's vertical resampling loop, with multiply-add pairs.
// SPDX-License-Identifier: MIT
#include "ResamplePasses.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(QUORREL_SCALAR_ONLY)
#include <immintrin.h>
#define QUORREL_X86_MADD 1
#endif

namespace Platform {

#ifdef QUORREL_X86_MADD

namespace {

constexpr int32_t Half = WeightOne / 2;

// Two taps at a time: the bytes of two rows interleaved as 16-bit pairs, each pair multiplied by
// its two weights and summed in one instruction (pmaddwd). The sums are the same integers as
// the plain loop's, so the results are identical to the last bit.
__attribute__((target("avx2"))) void verticalRowAvx2(
    const uint8_t* const* rows, const int16_t* weights, int taps, uint8_t* out, size_t bytes)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(Half);
    size_t x = 0;
    for (; x + 32 <= bytes; x += 32) {
        __m256i acc0 = half, acc1 = half, acc2 = half, acc3 = half;
        for (int k = 0; k < taps; k += 2) {
            const bool pair = k + 1 < taps;
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
            const __m256i b
                = pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + x)) : zero;
            const uint32_t w0 = uint16_t(weights[k]);
            const uint32_t w1 = pair ? uint16_t(weights[k + 1]) : 0u;
            const __m256i w = _mm256_set1_epi32(int32_t(w0 | (w1 << 16)));
            const __m256i lo = _mm256_unpacklo_epi8(a, b);
            const __m256i hi = _mm256_unpackhi_epi8(a, b);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
        }
        // Back to bytes in their order, held within 0..255 by the saturating packs.
        const __m256i low
            = _mm256_packs_epi32(_mm256_srai_epi32(acc0, WeightBits), _mm256_srai_epi32(acc1, WeightBits));
        const __m256i high
            = _mm256_packs_epi32(_mm256_srai_epi32(acc2, WeightBits), _mm256_srai_epi32(acc3, WeightBits));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    for (; x < bytes; ++x) {
        int32_t acc = Half;
        for (int k = 0; k < taps; ++k)
            acc += int32_t(weights[k]) * int32_t(rows[k][x]);
        const int32_t v = acc >> WeightBits;
        out[x] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

} // namespace

bool VerticalRowFast(const uint8_t* const* rows, const int16_t* weights, int taps, uint8_t* out, size_t bytes)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (!avx2)
        return false;
    verticalRowAvx2(rows, weights, taps, out, bytes);
    return true;
}

#else

bool VerticalRowFast(const uint8_t* const*, const int16_t*, int, uint8_t*, size_t)
{
    return false;
}

#endif

} // namespace Platform
