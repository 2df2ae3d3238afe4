// Stands in for the image library's choice of picture in icon files.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QIODevice;

namespace Platform {

// The largest picture of an icon file (ICO, CUR, ICNS) that Qt reads from start on: the one
// of most pixels, the first of them on a tie. Null with error when none decodes.
QImage LargestIcon(QIODevice* device, qint64 start, const QByteArray& qtName, QString& error);

} // namespace Platform
