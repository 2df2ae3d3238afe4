// SPDX-License-Identifier: MIT
// JPEG 2000 files (the JP2 container) through ImageMagick's OpenJPEG coder.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& Jpeg2000Codec()
{
    static const TCodecFormat format {
        .fileType = ioJP2,
        .extensions = { "jp2" },
        .mimeTypes = { "image/jp2" },
        .filter = "JPEG2000 (*.jp2) (*.jp2)",
        .magickName = "JP2",
        .reader = TCodecLibrary::Magick,
        .writer = TCodecLibrary::Magick,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
        .magic = QByteArray("\x00\x00\x00\x0CjP  \r\n\x87\n", 12),
    };
    return format;
}

} // namespace Platform
