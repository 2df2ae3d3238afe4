// SPDX-License-Identifier: MIT
// A picture made to fit what a format's file holds before it is encoded.
#pragma once

#include "CodecFormats.h"

#include <QImage>
#include <QString>

namespace Platform {

// The picture a writer is handed, and what it gave up to fit the format, in words for the
// user ("JPEG holds no transparency: composed over white"); note is empty when the file keeps
// everything the picture holds.
struct TFittedPicture
{
    QImage image;
    QString note;
};

// Whether the picture holds more than 8 bits a channel.
bool HasDeepSamples(const QImage& image);

// Whether every pixel's colour channels are equal: a grey picture in an RGB layout.
bool HasGreyPixels(const QImage& image);

// Whether some pixel is not fully opaque.
bool HasTransparency(const QImage& image);

// The picture over white, opaque: every channel c with alpha a becomes c * a + max * (1 - a),
// rounded. 16 bits a channel (RGBX64) when keepDeep and the picture has them, else RGB888.
QImage ComposedOverWhite(const QImage& image, bool keepDeep);

// A picture of more than 8 bits a channel at 8, each sample rounded to the nearest level
// (v * 255 / 65535): Grayscale8, RGBA8888 with alpha, RGB888 without.
QImage ReducedTo8Bits(const QImage& image);

// The picture as format's file can hold it: composed over white where the format keeps no
// transparency, reduced to 8 bits where it keeps no more. Null image when memory ran out.
TFittedPicture FitToFormat(const QImage& image, const TCodecFormat& format);

} // namespace Platform
