// Stands in for the image library's reader of portable any-maps of 16-bit samples.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// Whether the data is a PGM or PPM, binary (P5, P6) or plain text (P2, P3), of samples past 8
// bits (a largest value past 255), which Qt's reader reduces to 8 bits.
bool IsDeepPnm(const QByteArray& data);

// Such a picture as Grayscale16 (PGM) or RGBX64 (PPM), its samples scaled so that the largest
// value the header states is 65535. Null with error on failure; a plain file's sample past that
// largest value, or one that is no number, refuses it.
QImage DeepPnmDecode(const QByteArray& data, QString& error);

} // namespace Platform
