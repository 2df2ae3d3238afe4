// SPDX-License-Identifier: MIT
// HEIC and HEIF through libheif, whose reader turns the picture upright itself; no writer.
#include "CodecFormats.h"

#include "CodecHeif.h"
#include "CodecRead.h"

namespace Platform {

namespace {

bool sniff(const QByteArray& head)
{
    // An AVIF file names these brands too: its own brand decides first.
    const QList<QByteArray> brands = IsoBrands(head);
    if (brands.contains("avif") || brands.contains("avis"))
        return false;
    for (const char* brand : { "heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1" })
        if (brands.contains(brand))
            return true;
    return false;
}

TReadOutcome decode(const QByteArray& bytes, TDecoded& out)
{
    out.image = HeifDecode(bytes, out.info, out.error);
    return out.image.isNull() ? TReadOutcome::Failed : TReadOutcome::Decoded;
}

} // namespace

const TCodecFormat& HeifCodec()
{
    static const TCodecFormat format {
        .fileType = ioHEIF,
        .extensions = { "heic", "heif", "hif" },
        .mimeTypes = { "image/heif" },
        .filter = "HEIF Image (*.heic;*.heif) (*.heic *.heif *.hif)",
        .qtName = "",
        .magickName = "",
        .reader = TCodecLibrary::Own,
        .writer = TCodecLibrary::None,
        .caps = TCodecCap::OrientsItself,
        .sniff = sniff,
        .decode = decode,
    };
    return format;
}

} // namespace Platform
