// SPDX-License-Identifier: MIT
// GIF: read by Qt, written by ImageMagick.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& GifCodec()
{
    static const TCodecFormat format {
        .fileType = ioGIF,
        .extensions = { "gif" },
        .mimeTypes = { "image/gif" },
        .filter = "GIF Image (*.gif) (*.gif)",
        .qtName = "gif",
        .magickName = "GIF",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Magick,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
    };
    return format;
}

} // namespace Platform
