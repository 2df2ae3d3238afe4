// Stands in for the image library's JPEG reader.
// SPDX-License-Identifier: MIT
#pragma once

#include "CodecRead.h"
#include "CodecReadOutcome.h"

#include <QSize>

class QIODevice;

namespace Platform {

// The most scans a progressive JPEG may have. Encoders write about ten; a file of thousands
// of (empty) scans makes the decoder walk every block thousands of times.
constexpr int kJpegMaxScans = 300;

// Decodes a JPEG from the device's position straight into 24-bit RGB, or Grayscale8 for a
// grey picture (libjpeg-turbo; SetJpegOutputLayout says which), as
// stored (the caller turns it upright) and fills out.info with the EXIF block, the ICC profile
// and the XMP packet. CMYK and YCCK pictures come back Failed with nothing decoded, for the
// general readers; a file of more than kJpegMaxScans scans is Refused, in every colour space,
// before anything is decoded.
TReadOutcome DecodeJpeg(QIODevice* device, TDecoded& out);

// A JPEG decoded at 1/2, 1/4 or 1/8 of its size in the DCT domain, which costs a fraction of
// the full decode: the smallest of these scales whose picture still covers atLeast, turned
// upright. When even half the size does not cover atLeast nothing is decoded (the image is
// null): the full decode is the picture to show then.
struct TJpegPreview
{
    QImage image; // null on failure or when no reduction covers atLeast
    QSize fullSize; // the upright size of the whole picture, once its header was read
    int scaleDenominator = 1; // image is fullSize divided by this, rounded up
    QString error;
};
TJpegPreview DecodeJpegPreview(QIODevice* device, QSize atLeast);

} // namespace Platform
