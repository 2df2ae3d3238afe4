// SPDX-License-Identifier: MIT
#include "PictureLayout.h"

#include <algorithm>

namespace Platform {

QImage::Format OwnLayout(const QImage& image)
{
    const QImage::Format format = image.format();
    switch (format) {
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBA8888:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Invalid:
        return format;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        // A palette's entries are 8-bit colours with straight alpha.
        if (image.hasAlphaChannel())
            return QImage::Format_ARGB32;
        return image.allGray() ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    case QImage::Format_Alpha8:
        return QImage::Format_ARGB32_Premultiplied;
    default:
        break;
    }
    // Packed and wide formats (RGB16, RGB555, ARGB4444, RGB30, A2RGB30, the float ones ...): 8
    // bits a channel hold them when none of their channels is wider, else 16 (floats are taken to
    // 0..1 in 16 bits); alpha stays straight or premultiplied as it was.
    const QPixelFormat pixel = image.pixelFormat();
    const bool deep = pixel.typeInterpretation() == QPixelFormat::FloatingPoint
        || std::max({ pixel.redSize(), pixel.greenSize(), pixel.blueSize(), pixel.alphaSize() }) > 8;
    const bool premultiplied = pixel.premultiplied() == QPixelFormat::Premultiplied;
    if (pixel.alphaUsage() != QPixelFormat::UsesAlpha)
        return deep ? QImage::Format_RGBX64 : QImage::Format_RGB888;
    if (deep)
        return premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    return premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
}

} // namespace Platform
