// Stands in for the image library's reader of the DDS variants ImageMagick lacks.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// Whether the DDS data holds BC4 or BC5 blocks or starts with a DX10 header; the older
// variants (DXT1-5, uncompressed) are left to ImageMagick.
bool IsOwnDdsVariant(const QByteArray& data);

// The first surface of such a file: BC4 as grey, BC5 as red and green, BC7 and uncompressed
// 8-bit RGBA as RGBA, BC6H's half floats as 16-bit RGB (0 to 1, brighter clamped); DXT blocks
// under a DX10 header go to ImageMagick under the older header. Null with an error naming
// what is not supported (signed BC4 and BC5, other DXGI formats).
QImage DdsVariantDecode(const QByteArray& data, QString& error);

} // namespace Platform
