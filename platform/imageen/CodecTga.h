// Stands in for the image library's Targa reader.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// A Targa picture: colour-mapped, true-colour (15, 16, 24, 32 bits) and grey (8 bits, or 16
// with alpha), raw or run-length encoded, from any of the four origins. Null with error when
// the data is not a Targa picture or is cut short.
QImage TgaDecode(const QByteArray& data, QString& error);

} // namespace Platform
