// SPDX-License-Identifier: MIT
// PDF: one page of the picture's size at 72 dots per inch, written by Qt's PDF writer; not read.
#include "CodecFormats.h"

#include "CodecPostScript.h"

namespace Platform {

namespace {

TWriteOutcome encode(const QImage& image, QIODevice* device, const TEncodeContext&)
{
    return WriteEncoded(device, PdfImage(image), QStringLiteral("The PDF writer failed"));
}

} // namespace

const TCodecFormat& PdfCodec()
{
    static const TCodecFormat format {
        .fileType = ioPDF,
        .extensions = { "pdf", "pdfa", "epdf" },
        .filter = "Adobe PDF (*.pdf;*.pdfa;*.epdf) (*.pdf *.pdfa *.epdf)",
        .writer = TCodecLibrary::Own,
        .encode = encode,
    };
    return format;
}

} // namespace Platform
