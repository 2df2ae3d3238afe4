// SPDX-License-Identifier: MIT
#include "CodecGreyLayout.h"

#include <cstdint>

namespace Platform {

namespace {

template<typename Sample>
const Sample* row(const QImage& image, int y)
{
    return reinterpret_cast<const Sample*>(image.constScanLine(y));
}

// Red, green and blue lie at the start of each pixel of `stride` samples.
template<typename Sample>
bool equalChannels(const QImage& rgb, int stride)
{
    for (int y = 0; y < rgb.height(); ++y) {
        const Sample* in = row<Sample>(rgb, y);
        for (int x = 0; x < rgb.width(); ++x, in += stride)
            if (in[0] != in[1] || in[0] != in[2])
                return false;
    }
    return true;
}

} // namespace

bool HasEqualChannels(const QImage& rgb)
{
    return rgb.format() == QImage::Format_RGBX64 ? equalChannels<uint16_t>(rgb, 4) : equalChannels<uchar>(rgb, 3);
}

QImage GreyOfEqualChannels(const QImage& rgb)
{
    const bool deep = rgb.format() == QImage::Format_RGBX64;
    QImage grey(rgb.size(), deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    for (int y = 0; y < rgb.height(); ++y) {
        if (deep) {
            auto* out = reinterpret_cast<uint16_t*>(grey.scanLine(y));
            for (int x = 0; x < rgb.width(); ++x)
                out[x] = row<uint16_t>(rgb, y)[x * 4];
        } else {
            uchar* out = grey.scanLine(y);
            for (int x = 0; x < rgb.width(); ++x)
                out[x] = row<uchar>(rgb, y)[x * 3];
        }
    }
    return grey;
}

} // namespace Platform
