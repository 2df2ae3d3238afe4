// SPDX-License-Identifier: MIT
// X11 bitmaps (1 bit) through Qt.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& XbmCodec()
{
    static const TCodecFormat format {
        .fileType = ioXBM,
        .extensions = { "xbm" },
        .mimeTypes = { "image/x-xbitmap" },
        .filter = "X11 Bitmap (*.xbm) (*.xbm)",
        .qtName = "xbm",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
    };
    return format;
}

} // namespace Platform
