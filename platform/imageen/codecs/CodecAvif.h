// Stands in for the image library's AVIF reader and writer.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// The quality an AVIF is written at when the user chose none.
constexpr int kDefaultAvifQuality = 80;

// The first picture of an AVIF file through libavif, turned upright by the file's rotation
// and mirroring; its EXIF, XMP and ICC go into info. Refused before decoding when the claimed
// size does not fit the decode budget. Null with error on failure.
QImage AvifDecode(const QByteArray& data, TPictureInfo& info, QString& error);

// The picture as an AVIF (4:4:4; 8 bits, or 12 for a picture of more than 8 bits a channel;
// alpha kept) at WriteQuality(info, kDefaultAvifQuality), with the EXIF, XMP and ICC of info.
// Empty with error on failure.
QByteArray AvifEncode(const QImage& image, const TPictureInfo& info, QString& error);

} // namespace Platform
