// SPDX-License-Identifier: MIT
// PostScript and EPS: a level-2 page written by our own writer; not read.
#include "CodecFormats.h"

#include "CodecPostScript.h"

namespace Platform {

namespace {

TWriteOutcome encode(const QImage& image, QIODevice* device, const TEncodeContext& context)
{
    QString error;
    const bool encapsulated = context.extension.compare(QLatin1String("eps"), Qt::CaseInsensitive) == 0;
    return WriteEncoded(device, PostScriptImage(image, encapsulated, error), error);
}

} // namespace

const TCodecFormat& PostScriptCodec()
{
    static const TCodecFormat format {
        .fileType = ioPS,
        .extensions = { "ps", "eps" },
        .filter = "PostScript (*.ps;*.eps) (*.ps *.eps)",
        .writer = TCodecLibrary::Own,
        .caps = TCodecCap::Lossless,
        .encode = encode,
    };
    return format;
}

} // namespace Platform
