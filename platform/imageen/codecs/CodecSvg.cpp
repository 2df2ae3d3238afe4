// Stands in for the image library's SVG writer.
// SPDX-License-Identifier: MIT
#include "CodecSvg.h"

#include <QBuffer>

namespace Platform {

QByteArray SvgImage(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    const QByteArray w = QByteArray::number(image.width());
    const QByteArray h = QByteArray::number(image.height());
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                     "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\""
        + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + ' ' + h + "\">\n";
    out += "<image x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h
        + "\" image-rendering=\"pixelated\" xlink:href=\"data:image/png;base64,";
    out += png.toBase64();
    out += "\"/>\n</svg>\n";
    return out;
}

} // namespace Platform
