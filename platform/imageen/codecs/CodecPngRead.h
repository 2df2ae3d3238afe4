// Stands in for the image library's PNG reader.
// SPDX-License-Identifier: MIT
#pragma once

#include "CodecRead.h"
#include "CodecReadOutcome.h"

#include <QByteArray>

class QIODevice;

namespace Platform {

// Decodes a PNG from the device's position straight into the bitmap's formats (libpng):
// 24-bit RGB when the picture has no transparency, else 32-bit ARGB with tRNS made alpha
// (a 1-bit picture's transparent grey, a 16-bit picture's transparent colour as 0 or 255).
// 16-bit channels are rounded to 8 bits. out.info gets the ICC profile, eXIf and XMP.
TReadOutcome DecodePng(QIODevice* device, TDecoded& out);

// Whether every PNG stream inside data (an icon file's pictures, which Qt's PNG reader decodes)
// keeps its chunks within the data and its compressed text and profiles, inflated, within
// the limit this reader holds a PNG's text to. Inflating is counted, nothing is kept. On
// refusal error says which.
bool EmbeddedPngsWithinBounds(const QByteArray& data, QString& error);

// The PNG file without its picture data: the signature and every chunk but IDAT, for the
// metadata readers, which then read none of the (large) compressed picture. A chunk that runs
// past the end ends the copy; bytes that are not a PNG come back as they are.
QByteArray PngWithoutPictureData(const QByteArray& png);

} // namespace Platform
