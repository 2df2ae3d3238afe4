// SPDX-License-Identifier: MIT
// Portable Network Graphics: our reader over libpng, our writer over zlib on all cores.
#include "CodecAdapters.h"

#include "CodecPngRead.h"
#include "CodecPngWrite.h"

namespace Platform {

namespace {

TWriteOutcome encode(const QImage& image, QIODevice* device, const TEncodeContext&)
{
    TWriteOutcome outcome;
    outcome.written = WritePng(image, device, outcome.error);
    return outcome;
}

} // namespace

const TCodecFormat& PngCodec()
{
    static const TCodecFormat format {
        .fileType = ioPNG,
        .extensions = { "png" },
        .mimeTypes = { "image/png" },
        .filter = "Portable Network Graphics (*.png) (*.png)",
        .qtName = "png",
        .magickName = "PNG",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Alpha | TCodecCap::Deep | TCodecCap::Metadata | TCodecCap::Lossless,
        .decode = DecodeFromDevice<DecodePng>,
        .encode = encode,
    };
    return format;
}

} // namespace Platform
