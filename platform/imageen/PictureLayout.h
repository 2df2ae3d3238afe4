// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace Platform {

// The layout a picture is kept in, from the bitmap that holds it through the stretch to the
// file: its own for 8-bit RGB (RGB888, BGR888, RGB32, RGBX8888), 8-bit RGBA (ARGB32, RGBA8888
// and their premultiplied forms), grey (Grayscale8, Grayscale16) and 16-bit RGB and RGBA
// (RGBX64, RGBA64, RGBA64_Premultiplied); for any other the nearest of those that loses
// nothing (see the definition).
QImage::Format OwnLayout(const QImage& image);

} // namespace Platform
