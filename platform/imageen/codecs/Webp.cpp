// SPDX-License-Identifier: MIT
// WebP: read by Qt, written through libwebp (lossy at 90, or lossless when the source was).
#include "CodecAdapters.h"

#include "CodecWebpWrite.h"

namespace Platform {

const TCodecFormat& WebpCodec()
{
    static const TCodecFormat format {
        .fileType = ioWebP,
        .extensions = { "webp" },
        .mimeTypes = { "image/webp" },
        .filter = "WebP Image (*.webp) (*.webp)",
        .qtName = "webp",
        .magickName = "WEBP",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Alpha | TCodecCap::Metadata,
        .encode = EncodeToBytes<EncodeWebp>,
    };
    return format;
}

} // namespace Platform
