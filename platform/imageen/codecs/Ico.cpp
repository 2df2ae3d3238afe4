// SPDX-License-Identifier: MIT
// Windows icons through Qt; the largest picture of the file is read.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& IcoCodec()
{
    static const TCodecFormat format {
        .fileType = ioICO,
        .extensions = { "ico" },
        .mimeTypes = { "image/vnd.microsoft.icon" },
        .filter = "Windows Icon (*.ico) (*.ico)",
        .qtName = "ico",
        .magickName = "ICO",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
    };
    return format;
}

} // namespace Platform
