// SPDX-License-Identifier: MIT
// Wireless bitmaps (1 bit) through Qt.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& WbmpCodec()
{
    static const TCodecFormat format {
        .fileType = ioWBMP,
        .extensions = { "wbmp" },
        .mimeTypes = { "image/vnd.wap.wbmp" },
        .filter = "Wireless Bitmap (*.wbmp) (*.wbmp)",
        .qtName = "wbmp",
        .magickName = "WBMP",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
    };
    return format;
}

} // namespace Platform
