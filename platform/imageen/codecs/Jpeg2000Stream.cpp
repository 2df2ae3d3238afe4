// SPDX-License-Identifier: MIT
// Bare JPEG 2000 code streams through ImageMagick's OpenJPEG coder.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& Jpeg2000StreamCodec()
{
    static const TCodecFormat format {
        .fileType = ioJ2K,
        .extensions = { "j2k", "jpc", "j2c" },
        .mimeTypes = { "image/x-jp2-codestream" },
        .filter = "JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c) (*.j2k *.jpc *.j2c)",
        .magickName = "J2K",
        .reader = TCodecLibrary::Magick,
        .writer = TCodecLibrary::Magick,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
        .magic = "\xFF\x4F\xFF\x51",
    };
    return format;
}

} // namespace Platform
