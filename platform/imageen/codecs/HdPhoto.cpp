// SPDX-License-Identifier: MIT
// Microsoft HD Photo (JPEG XR): no codec is installed for it.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& HdPhotoCodec()
{
    static const TCodecFormat format {
        .fileType = ioHDP,
        .extensions = { "hdp", "wdp", "jxr" },
        .filter = "Microsoft HD Photo (*.hdp;*.wdp) (*.hdp *.wdp *.jxr)",
    };
    return format;
}

} // namespace Platform
