// SPDX-License-Identifier: MIT
// JPEG XL through libjxl, whose reader turns the picture upright itself.
#include "CodecFormats.h"

#include "CodecJxl.h"
#include "CodecRead.h"

namespace Platform {

namespace {

bool sniff(const QByteArray& head)
{
    // A bare code stream, or the ISO container.
    return head.startsWith("\xFF\x0A") || head.startsWith(QByteArray("\x00\x00\x00\x0CJXL \r\n\x87\n", 12));
}

TReadOutcome decode(const QByteArray& bytes, TDecoded& out)
{
    out.image = JxlDecode(bytes, out.info, out.error);
    return out.image.isNull() ? TReadOutcome::Failed : TReadOutcome::Decoded;
}

TWriteOutcome encode(const QImage& image, QIODevice* device, const TEncodeContext& context)
{
    QString error;
    const QByteArray bytes = JxlEncode(image, context.info, error);
    return WriteEncoded(device, bytes, error);
}

} // namespace

const TCodecFormat& JxlCodec()
{
    static const TCodecFormat format {
        .fileType = ioJXL,
        .extensions = { "jxl" },
        .mimeTypes = { "image/jxl" },
        .filter = "JPEG XL Image (*.jxl) (*.jxl)",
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
