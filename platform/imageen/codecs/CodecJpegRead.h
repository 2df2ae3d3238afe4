// Stands in for the image library's JPEG reader.
// SPDX-License-Identifier: MIT
#pragma once

#include "CodecRead.h"
#include "CodecReadOutcome.h"

#include <QSize>

#include <functional>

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

// Where the rows of a JPEG go when it is decoded row by row rather than into a bitmap.
struct TJpegRowSink
{
    // Once decoding starts: the stored picture's size and the bitmap format DecodeJpeg would
    // give it (each row is width pixels of it). False stops the read, with error set.
    std::function<bool(QSize size, QImage::Format format, QString& error)> begin;
    // Each row in turn, top to bottom; false stops the read, with error set.
    std::function<bool(const uchar* row, QString& error)> row;
};

// Decodes a sequential JPEG from the device's position into sink as stored, with DecodeJpeg's
// colour handling and limits but no decode budget: only a strip of rows is held. Failed,
// before begin is called, for CMYK and progressive pictures (whose decoder holds the whole
// picture's coefficients) and content that is no JPEG; Refused for too many scans and for a
// picture cut short or damaged (found after its rows went to the sink); Failed when the sink
// stopped it.
TReadOutcome DecodeJpegRows(QIODevice* device, const TJpegRowSink& sink, QString& error);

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
