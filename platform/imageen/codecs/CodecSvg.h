// Stands in for the image library's SVG writer.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

namespace Platform {

// An SVG document of the picture's size holding the picture itself as an embedded PNG, so
// that every pixel survives; SVG readers show it like any other drawing.
QByteArray SvgImage(const QImage& image);

} // namespace Platform
