// Stands in for the image view's screen copy of its bitmap.
// SPDX-License-Identifier: MIT
#include "DisplayScale.h"

#include "ResampleAlpha.h"
#include "ResamplePasses.h"
#include "ResampleWeights.h"
#include "Resampler.h"

#include <QColorSpace>

namespace Platform {

QImage DisplayCopy(const QImage& source, QSize target)
{
    if (source.isNull() || target.isEmpty()
        || (target.width() >= source.width() && target.height() >= source.height()))
        return source;
    const QImage::Format format = WorkingFormat(source.format());
    const QImage src = source.format() == format ? source : source.convertToFormat(format);
    if (src.isNull())
        return source;

    const int w = src.width();
    const int h = src.height();
    const int newW = target.width();
    const int newH = target.height();
    const int bpp = BytesPerPixel(format);
    const int threads = ResampleThreads();
    const size_t srcStride = size_t(src.bytesPerLine());

    QImage dst(newW, newH, format);
    if (dst.isNull())
        return source;
    uint8_t* base = dst.bits();
    const RowSpan in { src.constBits(), srcStride, h };
    const MutableRowSpan out { base, size_t(dst.bytesPerLine()), newH };
    // Rows first, over whole rows of bytes, each output row then reduced across at once: every
    // source row is read once and no intermediate picture is made.
    // Straight alpha: each colour weighs by its alpha, so transparent pixels' colour stays out.
    if (const int alpha = StraightAlphaOffset(format)) {
        if (newW == w)
            AlphaVerticalPass(in, out, w, alpha - 1, ComputeAreaWeights(h, newH), threads);
        else if (newH == h)
            AlphaHorizontalPass(in, out, w, newW, alpha - 1, ComputeAreaWeights(w, newW), threads);
        else
            AlphaVerticalThenHorizontalPass(
                in, out, w, newW, alpha - 1, ComputeAreaWeights(h, newH), ComputeAreaWeights(w, newW), threads);
    } else if (newW == w)
        VerticalPass(in, out, size_t(w) * size_t(bpp), ComputeAreaWeights(h, newH), threads);
    else if (newH == h)
        HorizontalPass(in, out, w, newW, bpp, ComputeAreaWeights(w, newW), threads);
    else
        VerticalThenHorizontalPass(
            in, out, w, newW, bpp, ComputeAreaWeights(h, newH), ComputeAreaWeights(w, newW), threads);
    // The colour profile goes along: the view converts the copy for the screen.
    dst.setColorSpace(source.colorSpace());
    return dst;
}

} // namespace Platform
