// Stands in for the image library's resampling processor and its filter list.
// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace Platform {

// The resampling filters. rfNone takes the nearest source pixel; rfBicubic is Catmull-Rom
// (a = -0.5), widened by the shrink factor when reducing.
enum TResampleFilter : int {
    rfNone = 0,
    rfTriangle = 1,
    rfHermite = 2,
    rfBell = 3,
    rfBSpline = 4,
    rfLanczos3 = 5,
    rfMitchell = 6,
    rfBox = 7,
    rfLanczos2 = 8,
    rfGaussian = 9,
    rfQuadratic = 10,
    rfBicubic = 11,
};

// Images with 8-bit channels in 3 (Format_RGB888, Format_BGR888) or 4 bytes per pixel
// (Format_RGB32, Format_ARGB32, Format_ARGB32_Premultiplied, Format_RGBX8888, Format_RGBA8888,
// Format_RGBA8888_Premultiplied) are resampled directly, every channel alike (alpha too);
// other formats are converted to one of those first. The passes are separable, in 14-bit
// fixed point; an axis whose size does not change is not touched; rows are split across
// ResampleThreads() threads.

// src resized to newWidth x newHeight; the result has src's format (or the one it was
// converted to). A target side below 1, or a null src, gives a null image; the same size gives
// src itself (shared).
QImage Resample(const QImage& src, int newWidth, int newHeight, TResampleFilter filter);

// Whether ResampleRowsInto takes rows of this format: those resampled directly, Grayscale8,
// and the 16-bit Grayscale16, RGBX64, RGBA64 and RGBA64_Premultiplied, whose samples keep
// their 16 bits (summed in floats).
bool ResamplesRowsOf(QImage::Format format);

// Resamples rows [srcTop, srcTop + srcRows) of src, taken as a bitmap of their own (taps past
// its first and last row are dropped), vertically to dstRows rows written at dstTop of dst.
// Used to write a band straight into a result. Straight alpha weighs each colour by its alpha
// (out colour = sum(w * a * c) / sum(w * a)); premultiplied colour stays within its alpha.
// src and dst must have the same width and the same format, one ResamplesRowsOf() takes, and
// both row ranges must lie inside their image; otherwise nothing is written and the result
// is false.
bool ResampleRowsInto(
    const QImage& src, int srcTop, int srcRows, QImage& dst, int dstTop, int dstRows, TResampleFilter filter);

// Threads that one resampling call may use; 0 (the default) means one per core.
void SetResampleThreads(int threads);
int ResampleThreads();

} // namespace Platform
