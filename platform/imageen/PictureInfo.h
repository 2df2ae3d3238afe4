// Stands in for the image library's per-picture input/output parameters.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

namespace Platform {

// The chroma subsampling of a JPEG, as its frame header gives it.
enum class TJpegSubsampling : int {
    Unknown = -1,
    S444 = 0,
    S422 = 1,
    S420 = 2,
    Grey = 3,
    S440 = 4,
    S411 = 5,
};

// What a reader learned about a picture beyond its pixels, kept beside the bitmap so that a
// save can write the picture back as it came in (metadata, colour profile, the source's
// encoding choices). Empty members mean "not known" or "none".
struct TPictureInfo
{
    QByteArray exif; // the EXIF block, from its TIFF header on
    QByteArray xmp; // the XMP packet as stored
    QByteArray icc; // the ICC colour profile as stored
    int jpegQuality = 0; // a JPEG source's estimated quality (1-100), 0 when not a JPEG
    TJpegSubsampling jpegSubsampling = TJpegSubsampling::Unknown; // a JPEG source's subsampling
    bool lossless = false; // the source was stored without loss (a lossless WebP): so is the save
    // A quality chosen by the user (1-100) for the lossy writers (JPEG, WebP, AVIF, JPEG XL);
    // 0 keeps the source's estimate, else the writer's default.
    int qualityOverride = 0;
};

} // namespace Platform
