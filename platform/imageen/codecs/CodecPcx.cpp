// Stands in for the image library's reader of one-bit PCX pictures.
// SPDX-License-Identifier: MIT
#include "CodecPcx.h"

#include "CodecBytes.h"
#include "CodecLimits.h"

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

constexpr qsizetype kHeaderSize = 128;

} // namespace

bool IsOneBitPcx(const QByteArray& data)
{
    const TFileBytes b(data);
    return b.has(0, kHeaderSize) && b.u8(0) == 10 && b.u8(3) == 1 && b.u8(65) == 1;
}

QImage PcxOneBitDecode(const QByteArray& data, QString& error)
{
    const TFileBytes b(data);
    const int width = int(b.le16(8)) - int(b.le16(4)) + 1;
    const int height = int(b.le16(10)) - int(b.le16(6)) + 1;
    const int bytesPerLine = int(b.le16(66));
    const bool encoded = b.u8(2) == 1;
    if (width <= 0 || height <= 0 || bytesPerLine * 8 < width) {
        error = QStringLiteral("The PCX header gives no valid picture size");
        return {};
    }
    if (!FitsDecodeBudget(QSize(width, height), error))
        return {};
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(width).arg(height);
        return {};
    }
    QRgb colours[2] = { qRgb(int(b.u8(16)), int(b.u8(17)), int(b.u8(18))), qRgb(int(b.u8(19)), int(b.u8(20)), int(b.u8(21))) };
    // Version 3 files carry no palette; others often leave both entries alike.
    if (b.u8(1) == 3 || colours[0] == colours[1]) {
        colours[0] = qRgb(0, 0, 0);
        colours[1] = qRgb(255, 255, 255);
    }
    image.setColorTable({ colours[0], colours[1] });
    qsizetype at = kHeaderSize;
    QByteArray line(bytesPerLine, '\0');
    for (int y = 0; y < height; ++y) {
        // A run reaching past its line is cut at the line's end.
        for (int x = 0; x < bytesPerLine;) {
            if (!b.has(at, 1)) {
                error = QStringLiteral("The PCX data is cut short");
                return {};
            }
            const uint32_t v = b.u8(at++);
            if (encoded && v >= 0xC0) {
                if (!b.has(at, 1)) {
                    error = QStringLiteral("The PCX data is cut short");
                    return {};
                }
                const char value = char(b.u8(at++));
                for (uint32_t n = v & 0x3F; n > 0 && x < bytesPerLine; --n)
                    line[x++] = value;
            } else {
                line[x++] = char(v);
            }
        }
        // Format_Mono keeps the most significant bit first, as PCX does.
        std::memcpy(image.scanLine(y), line.constData(), size_t(std::min<qsizetype>(bytesPerLine, image.bytesPerLine())));
    }
    return image;
}

} // namespace Platform
