// Stands in for the image library's PNG reader.
// SPDX-License-Identifier: MIT
#pragma once

#include "CodecRead.h"
#include "CodecReadOutcome.h"

#include <QByteArray>
#include <QColorSpace>
#include <QSize>

#include <functional>

class QIODevice;

namespace Platform {

// Decodes a PNG from the device's position straight into the format of its own layout
// (libpng; SetPngOutputLayout says which), tRNS made alpha. out.info gets the ICC profile,
// eXIf and XMP.
TReadOutcome DecodePng(QIODevice* device, TDecoded& out);

// Where the rows of a PNG go when it is decoded row by row rather than into a bitmap.
struct TPngRowSink
{
    // Once the header is read: the picture's size, the bitmap format DecodePng would give it
    // (each row is width pixels of it), whether the file's samples are grey (so the colour
    // channels of every pixel are equal in a format that has them) and the colours it declares
    // without a profile (invalid when it has one or declares none). False stops the read, with
    // error set.
    std::function<bool(QSize size, QImage::Format format, bool grey, const QColorSpace& declared, QString& error)>
        begin;
    // Each row in turn, top to bottom; false stops the read, with error set.
    std::function<bool(const uchar* row, QString& error)> row;
};

// Decodes a PNG that is not interlaced from the device's position into sink, with DecodePng's
// transformations and limits but no decode budget: only a row is held. Failed, before begin
// is called, for content that is no PNG or an interlaced one; Refused for a damaged file or a
// picture cut short (after some rows went to the sink), Failed when the sink stopped it.
TReadOutcome DecodePngRows(QIODevice* device, const TPngRowSink& sink, QString& error);

// Whether every PNG stream inside data (an icon file's pictures, which Qt's PNG reader decodes)
// keeps its chunks within the data and its compressed text and profiles, inflated, within
// the limit this reader holds a PNG's text to. Inflating is counted, nothing is kept. On
// refusal error says which.
bool EmbeddedPngsWithinBounds(const QByteArray& data, QString& error);

// The PNG file without its picture data: the signature and every chunk but IDAT, for the
// metadata readers, which then read none of the (large) compressed picture. A chunk that runs
// past the end ends the copy; bytes that are not a PNG come back as they are. From a device
// (read from its start), the picture data is skipped without being read.
QByteArray PngWithoutPictureData(QIODevice* device);
QByteArray PngWithoutPictureData(const QByteArray& png);

} // namespace Platform
