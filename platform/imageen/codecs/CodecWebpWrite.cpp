// SPDX-License-Identifier: MIT
#include "CodecWebpWrite.h"

#include "CodecJpegWrite.h"

#include <webp/encode.h>

namespace Platform {

namespace {

struct PictureGuard
{
    WebPPicture picture {};
    WebPMemoryWriter writer {};
    PictureGuard() { WebPMemoryWriterInit(&writer); }
    PictureGuard(const PictureGuard&) = delete;
    PictureGuard& operator=(const PictureGuard&) = delete;
    ~PictureGuard()
    {
        WebPPictureFree(&picture);
        WebPMemoryWriterClear(&writer);
    }
};

QString reason(WebPEncodingError code)
{
    switch (code) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return QStringLiteral("Not enough memory to write the picture");
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return QStringLiteral("The picture is too large for a WebP file");
    default:
        return QStringLiteral("The WebP encoder failed (error %1)").arg(int(code));
    }
}

} // namespace

QByteArray EncodeWebp(const QImage& source, const TPictureInfo& info, QString& error)
{
    if (source.width() > WEBP_MAX_DIMENSION || source.height() > WEBP_MAX_DIMENSION) {
        error = QStringLiteral("A WebP picture is at most %1 x %1 pixels; this one is %2 x %3")
                    .arg(WEBP_MAX_DIMENSION)
                    .arg(source.width())
                    .arg(source.height());
        return {};
    }
    WebPConfig config;
    if (!WebPConfigPreset(&config, WEBP_PRESET_PHOTO, float(WriteQuality(info, kWebpQuality)))) {
        error = QStringLiteral("The WebP encoder is of another version");
        return {};
    }
    config.method = kWebpMethod;
    if (info.lossless) {
        if (!WebPConfigLosslessPreset(&config, kWebpLosslessPreset)) {
            error = QStringLiteral("The WebP encoder is of another version");
            return {};
        }
        config.exact = 1; // the colour under transparent pixels is kept too
    }
    config.thread_level = 1;
    const bool alpha = source.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    const QImage image = source.format() == format ? source : source.convertToFormat(format);
    PictureGuard guard;
    WebPPicture& picture = guard.picture;
    if (image.isNull() || !WebPPictureInit(&picture)) {
        error = QStringLiteral("Not enough memory to write the picture");
        return {};
    }
    picture.use_argb = config.lossless;
    picture.width = image.width();
    picture.height = image.height();
    const int imported = alpha ? WebPPictureImportRGBA(&picture, image.constBits(), int(image.bytesPerLine()))
                               : WebPPictureImportRGB(&picture, image.constBits(), int(image.bytesPerLine()));
    if (!imported) {
        error = reason(picture.error_code);
        return {};
    }
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &guard.writer;
    if (!WebPEncode(&config, &picture)) {
        error = reason(picture.error_code);
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(guard.writer.mem), qsizetype(guard.writer.size));
}

} // namespace Platform
