// SPDX-License-Identifier: MIT
#include "CodecJpegLayout.h"

namespace Platform {

QImage::Format SetJpegOutputLayout(j_decompress_ptr cinfo)
{
    switch (cinfo->jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
        return QImage::Format_Invalid;
    case JCS_GRAYSCALE:
        cinfo->out_color_space = JCS_GRAYSCALE;
        return QImage::Format_Grayscale8;
    default:
        cinfo->out_color_space = JCS_EXT_RGB;
        return QImage::Format_RGB888;
    }
}

} // namespace Platform
