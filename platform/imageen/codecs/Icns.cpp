// SPDX-License-Identifier: MIT
// Apple icons through Qt; the largest picture of the file is read.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& IcnsCodec()
{
    static const TCodecFormat format {
        .fileType = ioICNS,
        .extensions = { "icns" },
        .mimeTypes = { "image/x-icns" },
        .filter = "Apple Icon Image (*.icns) (*.icns)",
        .qtName = "icns",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Alpha,
    };
    return format;
}

} // namespace Platform
