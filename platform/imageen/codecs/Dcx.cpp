// SPDX-License-Identifier: MIT
// Multipage PCX through ImageMagick; one page is written.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& DcxCodec()
{
    static const TCodecFormat format {
        .fileType = ioDCX,
        .extensions = { "dcx" },
        .filter = "Multipage PCX (*.dcx) (*.dcx)",
        .magickName = "DCX",
        .reader = TCodecLibrary::Magick,
        .writer = TCodecLibrary::Magick,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
        .magic = "\xB1\x68\xDE\x3A",
    };
    return format;
}

} // namespace Platform
