// Stands in for the image library's PostScript and PDF writers.
// SPDX-License-Identifier: MIT
#include "CodecPostScript.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <new>

namespace Platform {

QByteArray PostScriptImage(const QImage& image, bool encapsulated, QString& error)
{
    if (image.isNull()) {
        error = QStringLiteral("There is no picture to write");
        return {};
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    if (rgb.isNull()) {
        error = QStringLiteral("Not enough memory to convert the picture for PostScript");
        return {};
    }
    QByteArray out;
    out += encapsulated ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n";
    out += "%%BoundingBox: 0 0 " + QByteArray::number(w) + ' ' + QByteArray::number(h) + '\n';
    out += "%%LanguageLevel: 2\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n";
    out += "gsave\n" + QByteArray::number(w) + ' ' + QByteArray::number(h) + " scale\n";
    out += "/DeviceRGB setcolorspace\n";
    out += "<< /ImageType 1 /Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h)
        + " /BitsPerComponent 8 /Decode [0 1 0 1 0 1]\n";
    // Rows run top to bottom in the data, so the matrix flips the y axis.
    out += "   /ImageMatrix [" + QByteArray::number(w) + " 0 0 -" + QByteArray::number(h) + " 0 "
        + QByteArray::number(h) + "]\n";
    out += "   /DataSource currentfile /ASCIIHexDecode filter >>\nimage\n";
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype rowBytes = qsizetype(w) * 3;
    // Two hex digits a byte: a large picture may not fit in memory twice over.
    try {
        out.reserve(out.size() + rowBytes * h * 2 + rowBytes * h / 32 + 64);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("Not enough memory for the PostScript data of a %1 x %2 picture").arg(w).arg(h);
        return {};
    }
    int column = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* row = rgb.constScanLine(y);
        for (qsizetype i = 0; i < rowBytes; ++i) {
            out += digits[row[i] >> 4];
            out += digits[row[i] & 15];
            if (++column == 32) {
                out += '\n';
                column = 0;
            }
        }
    }
    out += ">\ngrestore\nshowpage\n%%EOF\n";
    return out;
}

QByteArray PdfImage(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(image.width(), image.height()), QPageSize::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        painter.drawImage(QRect(0, 0, image.width(), image.height()), image);
        if (!painter.end())
            return {};
    }
    return bytes;
}

} // namespace Platform
