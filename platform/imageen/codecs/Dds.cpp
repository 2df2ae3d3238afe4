// SPDX-License-Identifier: MIT
// DirectDraw surfaces through ImageMagick.
#include "CodecFormats.h"

namespace Platform {

namespace {

bool sniff(const QByteArray& head)
{
    return head.startsWith("DDS ");
}

} // namespace

const TCodecFormat& DdsCodec()
{
    static const TCodecFormat format {
        .fileType = ioDDS,
        .extensions = { "dds" },
        .mimeTypes = { "image/x-dds" },
        .filter = "DirectDraw Surface (*.dds) (*.dds)",
        .magickName = "DDS",
        .reader = TCodecLibrary::Magick,
        .writer = TCodecLibrary::Magick,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
        .sniff = sniff,
    };
    return format;
}

} // namespace Platform
