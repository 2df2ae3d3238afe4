// SPDX-License-Identifier: MIT
// WebP: read by Qt, written through libwebp (lossy at 90, or lossless when the source was).
#include "CodecFormats.h"

#include "CodecWebpWrite.h"

namespace Platform {

namespace {

TWriteOutcome encode(const QImage& image, QIODevice* device, const TEncodeContext& context)
{
    QString error;
    const QByteArray bytes = EncodeWebp(image, context.info, error);
    return WriteEncoded(device, bytes, error);
}

} // namespace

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
        .encode = encode,
    };
    return format;
}

} // namespace Platform
