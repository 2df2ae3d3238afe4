// SPDX-License-Identifier: MIT
// TIFF through Qt; fax files are kept as TIFF, the container the program writes them in. TIFF has no
// ImageMagick fallback: its coder installs itself as libtiff's process-wide error handler, which
// Qt's TIFF reader shares, and that handler aborts the program on the next error Qt's reader
// meets once an ImageMagick TIFF read has ended. Both read through libtiff, so the fallback
// would add no variants anyway.
#include "CodecFormats.h"

namespace Platform {

const TCodecFormat& TiffCodec()
{
    static const TCodecFormat format {
        .fileType = ioTIFF,
        .extensions = { "tif", "tiff", "fax", "g3f", "g3n" },
        .mimeTypes = { "image/tiff" },
        .filter = "TIFF Image (*.tif;*.tiff;*.fax) (*.tif *.tiff *.fax *.g3f *.g3n)",
        .qtName = "tiff",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Alpha | TCodecCap::Deep | TCodecCap::Metadata | TCodecCap::Lossless,
    };
    return format;
}

} // namespace Platform
