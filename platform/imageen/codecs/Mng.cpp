// SPDX-License-Identifier: MIT
// MNG animations, their first frame read by Qt; no writer.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& MngCodec()
{
    static const TCodecFormat format {
        .fileType = ioMNG,
        .extensions = { "mng" },
        .mimeTypes = { "video/x-mng" },
        .filter = "Multiple-image Network Graphics (*.mng) (*.mng)",
        .qtName = "mng",
        .reader = TCodecLibrary::Qt,
    };
    return format;
}

} // namespace Platform
