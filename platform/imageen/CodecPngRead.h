// Stands in for the image library's PNG reader.
// SPDX-License-Identifier: MIT
#pragma once

#include "CodecRead.h"
#include "CodecReadOutcome.h"

class QIODevice;

namespace Platform {

// Decodes a PNG from the device's position straight into the bitmap's formats (libpng):
// 24-bit RGB when the picture has no transparency, else 32-bit ARGB with tRNS made alpha
// (a 1-bit picture's transparent grey, a 16-bit picture's transparent colour as 0 or 255).
// 16-bit channels are rounded to 8 bits. out.info gets the ICC profile, eXIf and XMP.
TReadOutcome DecodePng(QIODevice* device, TDecoded& out);

} // namespace Platform
