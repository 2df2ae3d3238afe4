// SPDX-License-Identifier: MIT
#include "CodecWebpRead.h"

#include "CodecLimits.h"

#include <QSize>

#include <webp/decode.h>

namespace Platform {

bool WebpFitsDecodeBudget(const QByteArray& data, QString& error)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), &features)
        != VP8_STATUS_OK)
        return true;
    // The canvas, its copy handed out as the picture, and the frame drawn onto it.
    constexpr int kAnimationBytesPerPixel = 3 * 4;
    return FitsDecodeBudget(
        QSize(features.width, features.height), error, features.has_animation ? kAnimationBytesPerPixel : 4);
}

} // namespace Platform
