// Stands in for the image library's HEIC/HEIF reader.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// The primary picture of a HEIF file (HEIC, and AVIF held in HEIF) through libheif, turned
// upright by the file's own rotation and mirroring; its EXIF, XMP and ICC go into info. A
// picture whose claimed size does not fit the decode budget is refused before decoding.
// Null with error on failure.
QImage HeifDecode(const QByteArray& data, TPictureInfo& info, QString& error);

} // namespace Platform
