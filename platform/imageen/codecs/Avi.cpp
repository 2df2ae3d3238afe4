// SPDX-License-Identifier: MIT
// AVI video: ImageMagick would need a video delegate, which its policy blocks.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& AviCodec()
{
    static const TCodecFormat format {
        .fileType = ioAVI,
        .extensions = { "avi" },
        .mimeTypes = {},
        .filter = "AVI Video (*.avi) (*.avi)",
        .qtName = "",
        .magickName = "",
        .reader = TCodecLibrary::None,
        .writer = TCodecLibrary::None,
        .caps = {},
    };
    return format;
}

} // namespace Platform
