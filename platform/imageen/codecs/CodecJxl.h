// Stands in for the image library's JPEG XL reader and writer.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// The quality a JPEG XL is written at when the user chose none (cjxl's scale: 100 is lossless).
constexpr int kDefaultJxlQuality = 90;

// The first frame of a JPEG XL file through libjxl, upright (the decoder applies the stored
// orientation), in the colour space the file was made in; its ICC, EXIF and XMP go into info.
// Refused before decoding when the claimed size does not fit the decode budget. Null with
// error on failure.
QImage JxlDecode(const QByteArray& data, TPictureInfo& info, QString& error);

// The picture as a JPEG XL at WriteQuality(info, kDefaultJxlQuality), with the ICC profile
// (sRGB when there is none), EXIF and XMP of info. Empty with error on failure.
QByteArray JxlEncode(const QImage& image, const TPictureInfo& info, QString& error);

} // namespace Platform
