// SPDX-License-Identifier: MIT
// Windows cursors through Qt; the largest picture of the file is read.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& CurCodec()
{
    static const TCodecFormat format {
        .fileType = ioCUR,
        .extensions = { "cur" },
        .mimeTypes = { "image/x-win-bitmap" },
        .filter = "Windows Cursor (*.cur) (*.cur)",
        .qtName = "cur",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
    };
    return format;
}

} // namespace Platform
