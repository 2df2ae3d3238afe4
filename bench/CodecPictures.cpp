// SPDX-License-Identifier: MIT
#include "CodecPictures.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdint>

namespace BenchPictures {

namespace {

// Smooth gradients with a little noise, so that both codecs have real work.
QImage make(int width, int height)
{
    QImage p(width, height, QImage::Format_RGB888);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        uchar* row = p.scanLine(y);
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = int(state >> 29);
            row[3 * x] = uchar((x * 255 / width + n) & 255);
            row[3 * x + 1] = uchar((y * 255 / height + n) & 255);
            row[3 * x + 2] = uchar(((x + y) * 255 / (width + height) + n) & 255);
        }
    }
    return p;
}

} // namespace

const QImage& Picture(int kind)
{
    static const QImage small = make(6000, 4000);
    if (kind != Jpeg108)
        return small;
    static const QImage large = make(12000, 9000);
    return large;
}

const QByteArray& Encoded(int kind)
{
    static QByteArray cache[3];
    if (cache[kind].isEmpty()) {
        QBuffer buffer(&cache[kind]);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, IsPng(kind) ? "png" : "jpeg").write(Picture(kind));
    }
    return cache[kind];
}

const char* Label(int kind)
{
    static const char* const labels[] = { "PNG 24 MP", "JPEG 24 MP", "JPEG 108 MP" };
    return labels[kind];
}

bool IsPng(int kind)
{
    return kind == Png24;
}

} // namespace BenchPictures
