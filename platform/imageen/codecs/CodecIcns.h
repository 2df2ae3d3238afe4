// Stands in for the image library's reader of Apple icon files whose icons are JPEG 2000.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// Whether an icon of the ICNS data is JPEG 2000 (a JP2 file or a bare code stream), which
// Qt's reader skips.
bool IcnsHasJpeg2000(const QByteArray& data);

// The largest icon of the file: the JPEG 2000 ones through ImageMagick, the others through
// Qt's reader. Null with error when none decodes.
QImage IcnsDecode(const QByteArray& data, QString& error);

} // namespace Platform
