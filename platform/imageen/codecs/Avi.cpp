// SPDX-License-Identifier: MIT
// AVI video: ImageMagick would need a video delegate, which its policy blocks.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& AviCodec()
{
    static const TCodecFormat format {
        .fileType = ioAVI,
        .extensions = { "avi" },
        .filter = "AVI Video (*.avi) (*.avi)",
    };
    return format;
}

} // namespace Platform
