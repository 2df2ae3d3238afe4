// SPDX-License-Identifier: MIT
// X11 pixmaps through Qt.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& XpmCodec()
{
    static const TCodecFormat format {
        .fileType = ioXPM,
        .extensions = { "xpm" },
        .mimeTypes = { "image/x-xpixmap" },
        .filter = "X11 Pixmap (*.xpm) (*.xpm)",
        .qtName = "xpm",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Alpha | TCodecCap::Lossless,
    };
    return format;
}

} // namespace Platform
