// Stands in for the image library's resampling processor.
// SPDX-License-Identifier: MIT
#include "Resampler.h"

#include "ResampleAlpha.h"
#include "ResampleFloatRows.h"
#include "ResamplePasses.h"
#include "ResampleStraightRows.h"
#include "ResampleWeights.h"
#include "RowThreads.h"

#include <QColorSpace>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Platform {

namespace {

std::atomic<int> g_threads { 0 };

RowSpan rowsOf(const QImage& image, int top, int rows)
{
    const size_t stride = size_t(image.bytesPerLine());
    return { image.constBits() + size_t(top) * stride, stride, rows };
}

MutableRowSpan rowsOf(uint8_t* base, const QImage& image, int top, int rows)
{
    const size_t stride = size_t(image.bytesPerLine());
    return { base + size_t(top) * stride, stride, rows };
}

// Relative cost of the two orders when both axes change; the vertical pass runs on whole
// rows of bytes and is several times cheaper per tap than the horizontal one.
bool verticalFirst(int w, int h, int newW, int newH, int tapsX, int tapsY)
{
    constexpr double HorizontalCost = 4.0;
    const double vFirst = double(newH) * w * tapsY + double(newH) * newW * tapsX * HorizontalCost;
    const double hFirst = double(h) * newW * tapsX * HorizontalCost + double(newH) * newW * tapsY;
    return vFirst <= hFirst;
}

void verticalInto(const QImage& src, int srcTop, int srcRows, uint8_t* dstBase, const QImage& dst, int dstTop,
    int dstRows, TResampleFilter filter)
{
    const size_t bytes = size_t(src.width()) * size_t(BytesPerPixel(src.format()));
    const RowSpan in = rowsOf(src, srcTop, srcRows);
    const MutableRowSpan out = rowsOf(dstBase, dst, dstTop, dstRows);
    if (srcRows == dstRows) {
        RunInParallel(dstRows, g_threads.load(), int(std::max<size_t>(1, (size_t(1) << 20) / bytes)),
            [&](int begin, int end) {
                for (int y = begin; y < end; ++y)
                    std::memcpy(out.data + size_t(y) * out.stride, in.data + size_t(y) * in.stride, bytes);
            });
    } else if (filter == rfNone) {
        VerticalNearest(in, out, bytes, g_threads.load());
    } else if (StraightAlphaRowsOf(src.format())
        && StraightAlphaVerticalPass(in, out, src.width(), ComputeWeights(srcRows, dstRows, filter), g_threads.load())) {
        // Summed in integers; the float pass below takes what this one cannot.
    } else if (FloatRowLayout layout; FloatRowLayoutOf(src.format(), layout)) {
        FloatVerticalPass(in, out, src.width(), layout, ComputeRealWeights(srcRows, dstRows, filter), g_threads.load());
    } else {
        VerticalPass(in, out, bytes, ComputeWeights(srcRows, dstRows, filter), g_threads.load());
        ClampToAlpha(out.data, out.stride, src.width(), dstRows, src.format());
    }
}

void horizontalInto(const QImage& src, QImage& dst, TResampleFilter filter, const AxisWeights* weights)
{
    const int bpp = BytesPerPixel(src.format());
    uint8_t* base = dst.bits();
    const RowSpan in = rowsOf(src, 0, src.height());
    const MutableRowSpan out = rowsOf(base, dst, 0, dst.height());
    if (filter == rfNone)
        HorizontalNearest(in, out, src.width(), dst.width(), bpp, g_threads.load());
    else if (const int alpha = StraightAlphaOffset(src.format()))
        AlphaHorizontalPass(in, out, src.width(), dst.width(), alpha - 1, *weights, g_threads.load());
    else
        HorizontalPass(in, out, src.width(), dst.width(), bpp, *weights, g_threads.load());
}

} // namespace

QImage Resample(const QImage& source, int newWidth, int newHeight, TResampleFilter filter)
{
    if (source.isNull() || newWidth < 1 || newHeight < 1)
        return {};
    const QImage::Format format = WorkingFormat(source.format());
    const QImage src = source.format() == format ? source : source.convertToFormat(format);
    if (src.isNull())
        return {};
    const int w = src.width();
    const int h = src.height();
    if (newWidth == w && newHeight == h)
        return src;

    QImage dst(newWidth, newHeight, format);
    if (dst.isNull())
        return {};
    dst.setColorSpace(src.colorSpace());

    if (newWidth == w) {
        verticalInto(src, 0, h, dst.bits(), dst, 0, newHeight, filter);
    } else if (newHeight == h) {
        const AxisWeights wx = filter == rfNone ? AxisWeights {} : ComputeWeights(w, newWidth, filter);
        horizontalInto(src, dst, filter, &wx);
    } else {
        const AxisWeights wx = filter == rfNone ? AxisWeights {} : ComputeWeights(w, newWidth, filter);
        const int tapsX = filter == rfNone ? 1 : wx.stride;
        const int tapsY
            = filter == rfNone ? 1 : int(FilterSupport(filter) * 2 * std::max(1.0, double(h) / newHeight));
        if (filter != rfNone && verticalFirst(w, h, newWidth, newHeight, tapsX, tapsY)) {
            uint8_t* base = dst.bits();
            if (const int alpha = StraightAlphaOffset(format))
                AlphaVerticalThenHorizontalPass(rowsOf(src, 0, h), rowsOf(base, dst, 0, newHeight), w, newWidth,
                    alpha - 1, ComputeWeights(h, newHeight, filter), wx, g_threads.load());
            else
                VerticalThenHorizontalPass(rowsOf(src, 0, h), rowsOf(base, dst, 0, newHeight), w, newWidth,
                    BytesPerPixel(format), ComputeWeights(h, newHeight, filter), wx, g_threads.load());
        } else {
            QImage mid(newWidth, h, format);
            if (mid.isNull())
                return {};
            horizontalInto(src, mid, filter, &wx);
            verticalInto(mid, 0, h, dst.bits(), dst, 0, newHeight, filter);
        }
    }
    if (filter != rfNone)
        ClampToAlpha(dst);
    return dst;
}

bool ResamplesRowsOf(QImage::Format format)
{
    FloatRowLayout layout;
    return format == QImage::Format_Grayscale8 || (format != QImage::Format_Invalid && WorkingFormat(format) == format)
        || FloatRowLayoutOf(format, layout);
}

bool ResampleRowsInto(
    const QImage& src, int srcTop, int srcRows, QImage& dst, int dstTop, int dstRows, TResampleFilter filter)
{
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.format() != dst.format()
        || !ResamplesRowsOf(src.format()))
        return false;
    if (srcRows < 1 || dstRows < 1 || srcTop < 0 || dstTop < 0 || srcTop > src.height() - srcRows
        || dstTop > dst.height() - dstRows)
        return false;
    verticalInto(src, srcTop, srcRows, dst.bits(), dst, dstTop, dstRows, filter);
    return true;
}

void SetResampleThreads(int threads)
{
    g_threads.store(threads < 0 ? 0 : threads);
}

int ResampleThreads()
{
    return g_threads.load();
}

} // namespace Platform
