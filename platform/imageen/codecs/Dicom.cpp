// SPDX-License-Identifier: MIT
// DICOM medical pictures, read by ImageMagick; no writer.
#include "CodecFormats.h"

namespace Platform {

namespace {

bool sniff(const QByteArray& head)
{
    return head.size() >= 132 && head.mid(128, 4) == "DICM";
}

} // namespace

const TCodecFormat& DicomCodec()
{
    static const TCodecFormat format {
        .fileType = ioDICOM,
        .extensions = { "dcm", "dicom", "dic", "v2" },
        .mimeTypes = { "application/dicom" },
        .filter = "DICOM Medical Image (*.dicom;*.dcm) (*.dicom *.dcm *.dic *.v2)",
        .magickName = "DCM",
        .reader = TCodecLibrary::Magick,
        .sniff = sniff,
    };
    return format;
}

} // namespace Platform
