// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <cstdio>

#include <jpeglib.h>

namespace Platform {

// Chooses the bitmap format a JPEG decodes into and sets libjpeg's output colour space to
// give rows of exactly that format; call it after jpeg_read_header. Grey pictures stay
// Grayscale8, the others become 24-bit RGB. CMYK and YCCK give Format_Invalid: libjpeg's
// output of them is not RGB, and the general readers convert them.
QImage::Format SetJpegOutputLayout(j_decompress_ptr cinfo);

} // namespace Platform
