// Stands in for the image library's reader of plain (text) PBM pictures.
// SPDX-License-Identifier: MIT
#include "CodecPbmPlain.h"

#include "CodecLimits.h"
#include "CodecPnmText.h"

#include <algorithm>

namespace Platform {

bool IsPlainPbm(const QByteArray& data)
{
    return data.startsWith("P1");
}

QImage PlainPbmDecode(const QByteArray& data, QString& error)
{
    TPnmText text(data);
    const qint64 width = text.number();
    const qint64 height = text.number();
    if (width <= 0 || height <= 0) {
        error = QStringLiteral("The PBM header gives no valid picture size");
        return {};
    }
    if (!FitsDecodeBudget(QSize(int(width), int(height)), error))
        return {};
    QImage image(int(width), int(height), QImage::Format_Mono);
    if (image.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(width).arg(height);
        return {};
    }
    image.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        std::fill(row, row + image.bytesPerLine(), uchar(0));
        for (int x = 0; x < image.width(); ++x) {
            if (!text.skipSpace()) {
                error = QStringLiteral("The PBM data is cut short");
                return {};
            }
            const char digit = text.next();
            if (digit != '0' && digit != '1') {
                error = QStringLiteral("The plain PBM data holds \"%1\" where a pixel's 0 or 1 belongs").arg(QLatin1Char(digit));
                return {};
            }
            if (digit == '1')
                row[x / 8] |= uchar(0x80 >> (x % 8));
        }
    }
    return image;
}

} // namespace Platform
