// SPDX-License-Identifier: MIT
// JPEG XL through libjxl, whose reader turns the picture upright itself.
#include "CodecAdapters.h"

#include "CodecJxl.h"

namespace Platform {

namespace {

bool sniff(const QByteArray& head)
{
    // A bare code stream, or the ISO container.
    return head.startsWith("\xFF\x0A") || head.startsWith(QByteArray("\x00\x00\x00\x0CJXL \r\n\x87\n", 12));
}

} // namespace

const TCodecFormat& JxlCodec()
{
    static const TCodecFormat format {
        .fileType = ioJXL,
        .extensions = { "jxl" },
        .mimeTypes = { "image/jxl" },
        .filter = "JPEG XL Image (*.jxl) (*.jxl)",
        .reader = TCodecLibrary::Own,
        .writer = TCodecLibrary::Own,
        .caps = TCodecCap::Alpha | TCodecCap::Deep | TCodecCap::Metadata | TCodecCap::OrientsItself,
        .sniff = sniff,
        .decode = DecodeFromBytes<JxlDecode>,
        .encode = EncodeToBytes<JxlEncode>,
    };
    return format;
}

} // namespace Platform
