// SPDX-License-Identifier: MIT
// SVG: read by Qt SVG (self-contained files only), written as the picture embedded as PNG.
#include "CodecFormats.h"

#include "CodecSvg.h"

namespace Platform {

namespace {

TWriteOutcome encode(const QImage& image, QIODevice* device, const TEncodeContext&)
{
    return WriteEncoded(device, SvgImage(image), QStringLiteral("The SVG writer failed"));
}

} // namespace

const TCodecFormat& SvgCodec()
{
    static const TCodecFormat format {
        .fileType = ioSVG,
        .extensions = { "svg", "svgz" },
        .mimeTypes = { "image/svg+xml", "image/svg+xml-compressed" },
        .filter = "Scalable Vector Graphics (*.svg) (*.svg)",
        .qtName = "svg",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Own,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
        .encode = encode,
    };
    return format;
}

} // namespace Platform
