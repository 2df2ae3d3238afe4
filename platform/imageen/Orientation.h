// Stands in for the image library's automatic turning of pictures by their EXIF orientation.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

namespace Platform {

// The orientation tag (0x0112) of IFD0 of an EXIF block that starts with its TIFF header
// ("II*\0" or "MM\0*"); a leading "Exif\0\0" is skipped. 1 (upright) when the block has
// none, is damaged, or holds a value outside 1-8.
int ExifOrientation(const QByteArray& exif);
// Whether that block holds an orientation tag at all.
bool ExifHasOrientation(const QByteArray& exif);

// The picture turned upright for an orientation of 1-8 (TIFF's numbering: 2 mirrored,
// 3 turned 180°, 4 flipped, 5 transposed, 6 turned 90° clockwise to view, 7 transversed,
// 8 turned 90° counter-clockwise to view). Other values leave it as it is.
QImage Orient(const QImage& image, int orientation);

} // namespace Platform
