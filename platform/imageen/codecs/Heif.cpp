// SPDX-License-Identifier: MIT
// HEIC and HEIF through libheif, whose reader turns the picture upright itself; no writer.
#include "CodecAdapters.h"

#include "CodecHeif.h"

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

} // namespace

const TCodecFormat& HeifCodec()
{
    static const TCodecFormat format {
        .fileType = ioHEIF,
        .extensions = { "heic", "heif", "hif" },
        .mimeTypes = { "image/heif" },
        .filter = "HEIF Image (*.heic;*.heif) (*.heic *.heif *.hif)",
        .reader = TCodecLibrary::Own,
        .caps = TCodecCap::OrientsItself,
        .sniff = sniff,
        .decode = DecodeFromBytes<HeifDecode>,
    };
    return format;
}

} // namespace Platform
