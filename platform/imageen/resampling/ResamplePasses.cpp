// Stands in for the image library's inner resampling loops.
// SPDX-License-Identifier: MIT
#include "ResamplePasses.h"

#include "RowThreads.h"
#include "VectorClones.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Platform {

namespace {

constexpr int32_t Half = WeightOne / 2;

inline uint8_t toByte(int32_t acc)
{
    const int32_t v = acc >> WeightBits;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

template<int BPP>
inline void horizontalRow(const uint8_t* in, uint8_t* out, int outPixels, const int* first, const int* count,
    const int16_t* weights, int stride)
{
    for (int i = 0; i < outPixels; ++i) {
        const uint8_t* s = in + size_t(first[i]) * BPP;
        const int16_t* w = weights + size_t(i) * size_t(stride);
        int32_t acc[BPP];
        for (int c = 0; c < BPP; ++c)
            acc[c] = Half;
        const int n = count[i];
        for (int k = 0; k < n; ++k) {
            const int32_t wk = w[k];
            for (int c = 0; c < BPP; ++c)
                acc[c] += wk * int32_t(s[k * BPP + c]);
        }
        for (int c = 0; c < BPP; ++c)
            out[size_t(i) * BPP + c] = toByte(acc[c]);
    }
}

} // namespace

void VerticalRow(const uint8_t* const* rows, const int16_t* weights, int taps, uint8_t* out, size_t bytes)
{
    if (!VerticalRowFast(rows, weights, taps, out, bytes))
        VerticalRowPlain(rows, weights, taps, out, bytes);
}

QUORREL_VECTOR_CLONES
void VerticalRowPlain(
    const uint8_t* const* rows, const int16_t* weights, int taps, uint8_t* out, size_t bytes)
{
    // A block of the row is summed over all taps in registers and stored once: each input row
    // is read once per output row and nothing is written twice.
    constexpr size_t Block = 64;
    size_t x = 0;
    for (; x + Block <= bytes; x += Block) {
        int32_t acc[Block];
        for (size_t i = 0; i < Block; ++i)
            acc[i] = Half;
        for (int k = 0; k < taps; ++k) {
            const uint8_t* r = rows[k] + x;
            const int32_t wk = weights[k];
            for (size_t i = 0; i < Block; ++i)
                acc[i] += wk * int32_t(r[i]);
        }
        for (size_t i = 0; i < Block; ++i)
            out[x + i] = toByte(acc[i]);
    }
    for (; x < bytes; ++x) {
        int32_t acc = Half;
        for (int k = 0; k < taps; ++k)
            acc += int32_t(weights[k]) * int32_t(rows[k][x]);
        out[x] = toByte(acc);
    }
}

QUORREL_VECTOR_CLONES
void HorizontalRow(const uint8_t* in, uint8_t* out, int outPixels, int bytesPerPixel, const int* first,
    const int* count, const int16_t* weights, int stride)
{
    if (bytesPerPixel == 4)
        horizontalRow<4>(in, out, outPixels, first, count, weights, stride);
    else
        horizontalRow<3>(in, out, outPixels, first, count, weights, stride);
}

QImage::Format WorkingFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return format;
    case QImage::Format_Invalid:
        return QImage::Format_Invalid;
    default:
        break;
    }
    const QPixelFormat pixel = QImage::toPixelFormat(format);
    if (pixel.alphaUsage() == QPixelFormat::UsesAlpha)
        return pixel.premultiplied() == QPixelFormat::Premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_ARGB32;
    return QImage::Format_RGB888;
}

int BytesPerPixel(QImage::Format format)
{
    return int(QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

namespace {

// Rows per chunk handed to one thread: enough bytes that the hand-over costs nothing.
int grainFor(size_t rowBytes)
{
    return int(std::max<size_t>(1, (size_t(256) << 10) / std::max<size_t>(1, rowBytes)));
}

} // namespace

void VerticalPass(RowSpan in, MutableRowSpan out, size_t bytes, const AxisWeights& weights, int threads)
{
    RunInParallel(out.rows, threads, grainFor(bytes * size_t(weights.stride)), [&](int begin, int end) {
        std::vector<const uint8_t*> rows(size_t(std::max(1, weights.stride)));
        for (int y = begin; y < end; ++y) {
            const int taps = weights.count[size_t(y)];
            const uint8_t* first = in.data + size_t(weights.first[size_t(y)]) * in.stride;
            for (int k = 0; k < taps; ++k)
                rows[size_t(k)] = first + size_t(k) * in.stride;
            VerticalRow(rows.data(), weights.of(y), taps, out.data + size_t(y) * out.stride, bytes);
        }
    });
}

void VerticalThenHorizontalPass(RowSpan in, MutableRowSpan out, int inPixels, int outPixels,
    int bytesPerPixel, const AxisWeights& vertical, const AxisWeights& horizontal, int threads)
{
    const size_t bytes = size_t(inPixels) * size_t(bytesPerPixel);
    RunInParallel(out.rows, threads, grainFor(bytes * size_t(vertical.stride)), [&](int begin, int end) {
        std::vector<const uint8_t*> rows(size_t(std::max(1, vertical.stride)));
        std::vector<uint8_t> row(bytes);
        for (int y = begin; y < end; ++y) {
            const int taps = vertical.count[size_t(y)];
            const uint8_t* first = in.data + size_t(vertical.first[size_t(y)]) * in.stride;
            for (int k = 0; k < taps; ++k)
                rows[size_t(k)] = first + size_t(k) * in.stride;
            VerticalRow(rows.data(), vertical.of(y), taps, row.data(), bytes);
            HorizontalRow(row.data(), out.data + size_t(y) * out.stride, outPixels, bytesPerPixel,
                horizontal.first.data(), horizontal.count.data(), horizontal.weights.data(),
                horizontal.stride);
        }
    });
}

void VerticalNearest(RowSpan in, MutableRowSpan out, size_t bytes, int threads)
{
    const std::vector<int> index = NearestIndices(in.rows, out.rows);
    RunInParallel(out.rows, threads, grainFor(bytes), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            std::memcpy(
                out.data + size_t(y) * out.stride, in.data + size_t(index[size_t(y)]) * in.stride, bytes);
    });
}

void HorizontalPass(RowSpan in, MutableRowSpan out, int inPixels, int outPixels, int bytesPerPixel,
    const AxisWeights& weights, int threads)
{
    const size_t work = size_t(outPixels) * size_t(bytesPerPixel) * size_t(std::max(1, weights.stride)) * 4;
    Q_UNUSED(inPixels);
    RunInParallel(out.rows, threads, grainFor(work), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            HorizontalRow(in.data + size_t(y) * in.stride, out.data + size_t(y) * out.stride, outPixels,
                bytesPerPixel, weights.first.data(), weights.count.data(), weights.weights.data(),
                weights.stride);
    });
}

void HorizontalNearest(
    RowSpan in, MutableRowSpan out, int inPixels, int outPixels, int bytesPerPixel, int threads)
{
    const std::vector<int> index = NearestIndices(inPixels, outPixels);
    const size_t bpp = size_t(bytesPerPixel);
    RunInParallel(out.rows, threads, grainFor(size_t(outPixels) * bpp), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uint8_t* s = in.data + size_t(y) * in.stride;
            uint8_t* d = out.data + size_t(y) * out.stride;
            for (int x = 0; x < outPixels; ++x)
                std::memcpy(d + size_t(x) * bpp, s + size_t(index[size_t(x)]) * bpp, bpp);
        }
    });
}

void ClampToAlpha(QImage& image)
{
    if (!image.isNull() && image.pixelFormat().premultiplied() == QPixelFormat::Premultiplied)
        ClampToAlpha(image.bits(), size_t(image.bytesPerLine()), image.width(), image.height(), image.format());
}

QUORREL_VECTOR_CLONES
void ClampToAlpha(uint8_t* base, size_t stride, int width, int rows, QImage::Format format)
{
    int alpha = -1;
    if (format == QImage::Format_ARGB32_Premultiplied)
        alpha = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;
    else if (format == QImage::Format_RGBA8888_Premultiplied)
        alpha = 3;
    if (alpha < 0)
        return;
    // Blocks of 16 pixels, a length the vectoriser takes at -O2 too.
    constexpr int Block = 16;
    for (int y = 0; y < rows; ++y) {
        uint8_t* p = base + size_t(y) * stride;
        int x = 0;
        if (alpha == 3) {
            for (; x + Block <= width; x += Block, p += 4 * Block)
                for (int i = 0; i < 4 * Block; i += 4) {
                    const uint8_t a = p[i + 3];
                    p[i] = std::min(p[i], a);
                    p[i + 1] = std::min(p[i + 1], a);
                    p[i + 2] = std::min(p[i + 2], a);
                }
        }
        for (; x < width; ++x, p += 4) {
            const uint8_t a = p[alpha];
            for (int c = 0; c < 4; ++c)
                p[c] = c == alpha ? a : std::min(p[c], a);
        }
    }
}

} // namespace Platform
