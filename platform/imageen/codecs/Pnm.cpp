// SPDX-License-Identifier: MIT
// The portable any-maps through Qt: pbm is written 1-bit, pgm grey, ppm and pxm colour.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& PnmCodec()
{
    static const TCodecFormat format {
        .fileType = ioPXM,
        .extensions = { "ppm", "pgm", "pbm", "pxm" },
        .mimeTypes = { "image/x-portable-pixmap", "image/x-portable-graymap", "image/x-portable-bitmap" },
        .filter = "Portable Pixmap (*.pxm;*.pbm;*.pgm;*.ppm) (*.pxm *.pbm *.pgm *.ppm)",
        .qtName = "ppm",
        .magickName = "PNM",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Lossless,
    };
    return format;
}

} // namespace Platform
