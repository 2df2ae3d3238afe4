// SPDX-License-Identifier: MIT
// PaintBrush pictures through ImageMagick.
#include "CodecFormats.h"

namespace Platform {

namespace {

bool sniff(const QByteArray& head)
{
    // Manufacturer 10, version 0-5, encoding 1, 1/2/4/8 bits per plane.
    return head.size() >= 4 && head[0] == '\x0A' && quint8(head[1]) <= 5 && head[2] == '\x01'
        && QByteArray("\x01\x02\x04\x08").contains(head[3]);
}

} // namespace

const TCodecFormat& PcxCodec()
{
    static const TCodecFormat format {
        .fileType = ioPCX,
        .extensions = { "pcx" },
        .mimeTypes = { "image/vnd.zbrush.pcx" },
        .filter = "PaintBrush (*.pcx) (*.pcx)",
        .magickName = "PCX",
        .reader = TCodecLibrary::Magick,
        .writer = TCodecLibrary::Magick,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
        .sniff = sniff,
    };
    return format;
}

} // namespace Platform
