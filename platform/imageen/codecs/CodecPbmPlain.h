// Stands in for the image library's reader of plain (text) PBM pictures.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// Whether the data is a plain PBM (P1): its pixels are digits, blanks between them optional.
bool IsPlainPbm(const QByteArray& data);

// Such a picture, 1 black and 0 white. Null with error on failure.
QImage PlainPbmDecode(const QByteArray& data, QString& error);

} // namespace Platform
