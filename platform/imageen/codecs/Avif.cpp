// SPDX-License-Identifier: MIT
// AVIF through libavif, whose reader turns the picture upright itself.
#include "CodecAdapters.h"

#include "CodecAvif.h"

namespace Platform {

namespace {

bool sniff(const QByteArray& head)
{
    const QList<QByteArray> brands = IsoBrands(head);
    return brands.contains("avif") || brands.contains("avis");
}

} // namespace

const TCodecFormat& AvifCodec()
{
    static const TCodecFormat format {
        .fileType = ioAVIF,
        .extensions = { "avif" },
        .mimeTypes = { "image/avif" },
        .filter = "AVIF Image (*.avif) (*.avif)",
        .reader = TCodecLibrary::Own,
        .writer = TCodecLibrary::Own,
        .caps = TCodecCap::Alpha | TCodecCap::Deep | TCodecCap::Metadata | TCodecCap::OrientsItself,
        .sniff = sniff,
        .decode = DecodeFromBytes<AvifDecode>,
        .encode = EncodeToBytes<AvifEncode>,
    };
    return format;
}

} // namespace Platform
