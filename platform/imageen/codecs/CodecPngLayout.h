// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <png.h>

namespace Platform {

// Chooses the bitmap format a PNG decodes into and sets the libpng transformations that give
// rows of exactly that format; call it after png_read_info and before png_read_update_info.
// The picture keeps its own layout: palette and 8-bit RGB as 24-bit RGB, or 32-bit ARGB with
// tRNS made alpha; 16-bit RGB as RGBX64, with alpha or tRNS as RGBA64; grey as Grayscale8
// (1, 2 and 4 bits widened) or Grayscale16; grey with alpha or tRNS as RGBA8888 or RGBA64
// with three equal colour channels, as Qt has no grey format with alpha.
QImage::Format SetPngOutputLayout(png_structp png, png_infop info);

} // namespace Platform
