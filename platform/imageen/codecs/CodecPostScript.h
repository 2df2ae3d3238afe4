// Stands in for the image library's PostScript and PDF writers.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform {

// A level-2 PostScript page showing image at one point a pixel: a /DeviceRGB image with
// ASCIIHex data, 64 characters a line. Encapsulated adds the EPSF marker for placing the
// picture inside other documents. Empty with error set when there is no picture or its page
// would not fit in memory.
QByteArray PostScriptImage(const QImage& image, bool encapsulated, QString& error);

// A one-page PDF of the picture's size at 72 dots per inch, the picture filling the page.
// Empty when the writer fails.
QByteArray PdfImage(const QImage& image);

} // namespace Platform
