// Stands in for the image library's reader of the bitmap variants Qt's reader gets wrong.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// Whether the BMP data is an OS/2 bitmap (12-byte header, 3-byte palette entries) or holds
// 16 bits a pixel; the other bitmaps are left to Qt.
bool IsOwnBmpVariant(const QByteArray& data);

// Such a bitmap: an OS/2 palette of as many entries as stand before the pixels, and 16-bit
// channels scaled to the full 0..255 range. Null with error on failure.
QImage BmpVariantDecode(const QByteArray& data, QString& error);

} // namespace Platform
