// Stands in for the image library's readers.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QImage>
#include <QString>

class QIODevice;

namespace Platform {

struct TDecoded
{
    QImage image; // null on failure
    int fileType = 0; // the format the picture was read as
    QString error; // why it could not be read
    TPictureInfo info; // metadata and encoding facts of the source
};

// Reads a picture from the device's current position. hintType (0: none) is tried first;
// when it is missing or its decoder fails, the format is detected from the content and that
// decoder is tried. Qt's readers go first, ImageMagick where Qt lacks the format or fails.
TDecoded DecodePicture(QIODevice* device, int hintType);

} // namespace Platform
