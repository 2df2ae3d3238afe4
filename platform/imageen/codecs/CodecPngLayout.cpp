// SPDX-License-Identifier: MIT
#include "CodecPngLayout.h"

namespace Platform {

QImage::Format SetPngOutputLayout(png_structp png, png_infop info)
{
    const int colorType = png_get_color_type(png, info);
    const bool deep = png_get_bit_depth(png, info) == 16;
    const bool transparent = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    const bool grey = !(colorType & PNG_COLOR_MASK_COLOR);
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to an alpha channel
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (deep)
        png_set_swap(png); // QImage's 16-bit samples are native words, PNG's big-endian
#endif
    if (grey && !transparent)
        return deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    if (grey)
        png_set_gray_to_rgb(png);
    if (deep) {
        if (transparent)
            return QImage::Format_RGBA64;
        png_set_filler(png, 0xffff, PNG_FILLER_AFTER);
        return QImage::Format_RGBX64;
    }
    if (grey)
        return QImage::Format_RGBA8888;
    if (!transparent)
        return QImage::Format_RGB888;
    // QImage's ARGB32 is one 32-bit word per pixel: B, G, R, A in memory on little-endian.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
#else
    png_set_swap_alpha(png);
#endif
    return QImage::Format_ARGB32;
}

} // namespace Platform
