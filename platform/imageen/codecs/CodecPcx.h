// Stands in for the image library's reader of one-bit PCX pictures.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// Whether the PCX data holds one plane of one bit a pixel, whose two colours its header's
// palette gives; the other depths are left to ImageMagick.
bool IsOneBitPcx(const QByteArray& data);

// Such a picture with the palette's colours (black and white when the palette leaves both
// entries alike, as many writers do). Null with error on failure.
QImage PcxOneBitDecode(const QByteArray& data, QString& error);

} // namespace Platform
