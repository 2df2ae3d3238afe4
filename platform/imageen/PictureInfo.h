// Stands in for the image library's per-picture input/output parameters.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

namespace Platform {

// What a reader learned about a picture beyond its pixels, kept beside the bitmap so that a
// save can write the picture back as it came in (metadata, colour profile, the source's
// encoding choices). Empty members mean "not known" or "none".
struct TPictureInfo
{
    QByteArray exif; // the EXIF block, from its TIFF header on
    QByteArray xmp; // the XMP packet as stored
    QByteArray icc; // the ICC colour profile as stored
    int jpegQuality = 0; // a JPEG source's estimated quality (1-100), 0 when not a JPEG
    bool lossless = false; // save without loss where the format offers both (WebP)
};

} // namespace Platform
