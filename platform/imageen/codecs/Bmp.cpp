// SPDX-License-Identifier: MIT
// Windows Bitmap through Qt; RLE-compressed bitmaps are read, writing stores them uncompressed.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& BmpCodec()
{
    static const TCodecFormat format {
        .fileType = ioBMP,
        .extensions = { "bmp", "dib", "rle" },
        .mimeTypes = { "image/bmp" },
        .filter = "Windows Bitmap (*.bmp) (*.bmp *.dib *.rle)",
        .qtName = "bmp",
        .magickName = "BMP",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Lossless,
    };
    return format;
}

} // namespace Platform
