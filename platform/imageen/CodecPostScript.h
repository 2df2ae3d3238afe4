// Stands in for the image library's PostScript and PDF writers.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

namespace Platform {

// A level-2 PostScript page showing image at one point a pixel: a /DeviceRGB image with
// ASCIIHex data, 64 characters a line. Encapsulated adds the EPSF marker for placing the
// picture inside other documents.
QByteArray PostScriptImage(const QImage& image, bool encapsulated);

// A one-page PDF of the picture's size at 72 dots per inch, the picture filling the page.
// Empty when the writer fails.
QByteArray PdfImage(const QImage& image);

} // namespace Platform
