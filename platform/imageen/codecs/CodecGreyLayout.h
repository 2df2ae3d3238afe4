// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

namespace Platform {

// Whether every pixel of an RGB888 or RGBX64 picture has equal red, green and blue.
bool HasEqualChannels(const QImage& rgb);

// The red samples of an RGB888 or RGBX64 picture of equal channels, as Grayscale8 or
// Grayscale16 (the decoders' colour conversion already applied). Null when memory runs out.
QImage GreyOfEqualChannels(const QImage& rgb);

} // namespace Platform
