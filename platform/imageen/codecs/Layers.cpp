// SPDX-License-Identifier: MIT
// ImageEn's layer files: no public codec reads or writes them.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& LayersCodec()
{
    static const TCodecFormat format {
        .fileType = ioIEN,
        .extensions = { "ien", "imageen", "lyr" },
        .mimeTypes = {},
        .filter = "ImageEn Layers (*.ien;*.imageen) (*.ien *.imageen *.lyr)",
        .qtName = "",
        .magickName = "",
        .reader = TCodecLibrary::None,
        .writer = TCodecLibrary::None,
        .caps = {},
    };
    return format;
}

} // namespace Platform
