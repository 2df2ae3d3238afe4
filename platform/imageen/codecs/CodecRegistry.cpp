// SPDX-License-Identifier: MIT
// The registry of picture formats: every format the program knows, each declared in its own
// file in this folder, listed here once in the order the save dialog shows them. Adding a
// format is its file and its name in this list.
#include "CodecFormats.h"

#define QUORREL_CODECS(X) \
    X(Png) \
    X(Jpeg) \
    X(Bmp) \
    X(Tiff) \
    X(Gif) \
    X(Dicom) \
    X(Layers) \
    X(Psd) \
    X(Svg) \
    X(Pdf) \
    X(PostScript) \
    X(Jpeg2000) \
    X(Jpeg2000Stream) \
    X(HdPhoto) \
    X(Ico) \
    X(Pcx) \
    X(Tga) \
    X(Pnm) \
    X(Wbmp) \
    X(Dcx) \
    X(Dds) \
    X(Avi) \
    X(Webp) \
    X(Avif) \
    X(Jxl) \
    X(Heif) \
    X(Icns) \
    X(Xbm) \
    X(Xpm) \
    X(Cur) \
    X(Mng)

namespace Platform {

#define QUORREL_DECLARE_CODEC(name) const TCodecFormat& name##Codec();
QUORREL_CODECS(QUORREL_DECLARE_CODEC)

const QList<TCodecFormat>& CodecFormats()
{
#define QUORREL_LIST_CODEC(name) name##Codec(),
    static const QList<TCodecFormat> formats { QUORREL_CODECS(QUORREL_LIST_CODEC) };
    return formats;
}

} // namespace Platform
