// SPDX-License-Identifier: MIT
// DirectDraw surfaces through ImageMagick.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& DdsCodec()
{
    static const TCodecFormat format {
        .fileType = ioDDS,
        .extensions = { "dds" },
        .mimeTypes = { "image/x-dds" },
        .filter = "DirectDraw Surface (*.dds) (*.dds)",
        .magickName = "DDS",
        .reader = TCodecLibrary::Magick,
        .writer = TCodecLibrary::Magick,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
        .magic = "DDS ",
    };
    return format;
}

} // namespace Platform
