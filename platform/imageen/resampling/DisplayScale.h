// Stands in for the image view's screen copy of its bitmap.
// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace Platform {

// A copy of src reduced to exactly target (area average: each output pixel is the mean of the
// source pixels it covers, partly covered ones weighed by their share), for painting only.
// Rows first over whole rows of bytes, then columns, each pass split across
// ResampleThreads() threads. An axis that grows is interpolated linearly. A target as large
// as src or larger in both directions, an empty target or a null src gives src itself
// (shared, no copy). The result has src's format when it has 8-bit channels in 3 or 4 bytes,
// else the nearest such format.
QImage DisplayCopy(const QImage& src, QSize target);

} // namespace Platform
