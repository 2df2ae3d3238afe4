// Stands in for the image view's screen copy of its bitmap.
// SPDX-License-Identifier: MIT
#include "DisplayScale.h"

#include "ResamplePasses.h"
#include "ResampleWeights.h"
#include "Resampler.h"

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

    // The vertical pass first: it reads every source row once with whole-row vector loops and
    // leaves the column pass only the few rows of the target.
    QImage rows = src;
    if (newH != h) {
        rows = QImage(w, newH, format);
        if (rows.isNull())
            return source;
        uint8_t* base = rows.bits();
        VerticalPass({ src.constBits(), srcStride, h }, { base, size_t(rows.bytesPerLine()), newH },
            size_t(w) * size_t(bpp), ComputeAreaWeights(h, newH), threads);
    }
    if (newW == w)
        return rows;

    QImage dst(newW, newH, format);
    if (dst.isNull())
        return source;
    uint8_t* base = dst.bits();
    HorizontalPass({ rows.constBits(), size_t(rows.bytesPerLine()), newH },
        { base, size_t(dst.bytesPerLine()), newH }, w, newW, bpp, ComputeAreaWeights(w, newW), threads);
    return dst;
}

} // namespace Platform
