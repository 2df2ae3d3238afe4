// Stands in for the image library's PNG reader.
// SPDX-License-Identifier: MIT
#pragma once

#include "CodecRead.h"
#include "CodecReadOutcome.h"

#include <QByteArray>

class QIODevice;

namespace Platform {

// Decodes a PNG from the device's position straight into the format of its own layout
// (libpng; SetPngOutputLayout says which), tRNS made alpha. out.info gets the ICC profile,
// eXIf and XMP.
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
