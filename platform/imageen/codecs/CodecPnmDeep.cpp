// Stands in for the image library's reader of portable any-maps of 16-bit samples.
// SPDX-License-Identifier: MIT
#include "CodecPnmDeep.h"

#include "CodecLimits.h"
#include "CodecPnmText.h"

#include <algorithm>
#include <cstdint>

namespace Platform {

namespace {

struct THeader
{
    qint64 width = -1, height = -1, largest = -1;
    qsizetype dataStart = 0;
};

THeader headerOf(const QByteArray& data)
{
    TPnmText text(data);
    THeader h;
    h.width = text.number();
    h.height = text.number();
    h.largest = text.number();
    h.dataStart = text.position() + 1; // one blank ends the header
    return h;
}

} // namespace

bool IsDeepPnm(const QByteArray& data)
{
    if (!data.startsWith("P5") && !data.startsWith("P6"))
        return false;
    const qint64 largest = headerOf(data).largest;
    return largest > 255 && largest <= 65535;
}

QImage DeepPnmDecode(const QByteArray& data, QString& error)
{
    const THeader h = headerOf(data);
    const bool grey = data.startsWith("P5");
    if (h.width <= 0 || h.height <= 0) {
        error = QStringLiteral("The PNM header gives no valid picture size");
        return {};
    }
    if (!FitsDecodeBudget(QSize(int(h.width), int(h.height)), error, grey ? 2 : 8))
        return {};
    const int channels = grey ? 1 : 3;
    if ((data.size() - h.dataStart) / 2 / channels / h.width < h.height) {
        error = QStringLiteral("The PNM data is cut short");
        return {};
    }
    QImage image(int(h.width), int(h.height), grey ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
    if (image.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(h.width).arg(h.height);
        return {};
    }
    const auto* in = reinterpret_cast<const uint8_t*>(data.constData()) + h.dataStart;
    const auto largest = uint32_t(h.largest);
    for (int y = 0; y < image.height(); ++y) {
        auto* out = reinterpret_cast<uint16_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            for (int c = 0; c < channels; ++c, in += 2) {
                // Samples are big-endian; one past the stated largest value is clamped.
                const uint32_t v = std::min<uint32_t>(uint32_t(in[0]) << 8 | in[1], largest);
                out[grey ? x : x * 4 + c] = uint16_t((v * 65535 + largest / 2) / largest);
            }
            if (!grey)
                out[x * 4 + 3] = 0xffff;
        }
    }
    return image;
}

} // namespace Platform
