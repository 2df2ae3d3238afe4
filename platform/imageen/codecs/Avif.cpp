// SPDX-License-Identifier: MIT
// AVIF through libavif, whose reader turns the picture upright itself.
#include "CodecFormats.h"

#include "CodecAvif.h"
#include "CodecRead.h"

namespace Platform {

namespace {

bool sniff(const QByteArray& head)
{
    const QList<QByteArray> brands = IsoBrands(head);
    return brands.contains("avif") || brands.contains("avis");
}

TReadOutcome decode(const QByteArray& bytes, TDecoded& out)
{
    out.image = AvifDecode(bytes, out.info, out.error);
    return out.image.isNull() ? TReadOutcome::Failed : TReadOutcome::Decoded;
}

TWriteOutcome encode(const QImage& image, QIODevice* device, const TEncodeContext& context)
{
    QString error;
    const QByteArray bytes = AvifEncode(image, context.info, error);
    return WriteEncoded(device, bytes, error);
}

} // namespace

const TCodecFormat& AvifCodec()
{
    static const TCodecFormat format {
        .fileType = ioAVIF,
        .extensions = { "avif" },
        .mimeTypes = { "image/avif" },
        .filter = "AVIF Image (*.avif) (*.avif)",
        .qtName = "",
        .magickName = "",
        .reader = TCodecLibrary::Own,
        .writer = TCodecLibrary::Own,
        .caps = TCodecCap::Alpha | TCodecCap::Metadata | TCodecCap::OrientsItself,
        .sniff = sniff,
        .decode = decode,
        .encode = encode,
    };
    return format;
}

} // namespace Platform
