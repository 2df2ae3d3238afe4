// SPDX-License-Identifier: MIT
// ImageEn's layer files: no public codec reads or writes them.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& LayersCodec()
{
    static const TCodecFormat format {
        .fileType = ioIEN,
        .extensions = { "ien", "imageen", "lyr" },
        .filter = "ImageEn Layers (*.ien;*.imageen) (*.ien *.imageen *.lyr)",
    };
    return format;
}

} // namespace Platform
