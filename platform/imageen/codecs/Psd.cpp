// SPDX-License-Identifier: MIT
// Photoshop documents through ImageMagick (the flattened picture).
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& PsdCodec()
{
    static const TCodecFormat format {
        .fileType = ioPSD,
        .extensions = { "psd", "psb" },
        .mimeTypes = { "image/vnd.adobe.photoshop" },
        .filter = "Photoshop PSD (*.psd;*.psb) (*.psd *.psb)",
        .magickName = "PSD",
        .reader = TCodecLibrary::Magick,
        .writer = TCodecLibrary::Magick,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
        .magic = "8BPS",
    };
    return format;
}

} // namespace Platform
