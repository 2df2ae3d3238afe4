// Stands in for the image library's AVIF reader and writer.
// SPDX-License-Identifier: MIT
#include "CodecAvif.h"

#include "CodecFit.h"
#include "CodecGreyLayout.h"
#include "CodecJpegWrite.h"
#include "CodecLimits.h"
#include "CodecMetadata.h"
#include "Orientation.h"

#include <avif/avif.h>

#include <QThread>

#include <algorithm>
#include <climits>
#include <memory>

namespace Platform {

namespace {

// The depth a picture of more than 8 bits a channel is written at: AV1's deepest.
constexpr uint32_t kDeepAvifDepth = 12;

struct AvifDeleter
{
    void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
    void operator()(avifEncoder* e) const { avifEncoderDestroy(e); }
    void operator()(avifImage* i) const { avifImageDestroy(i); }
};
template<typename T>
using AvifPtr = std::unique_ptr<T, AvifDeleter>;

bool failed(avifResult result, QString& error)
{
    if (result == AVIF_RESULT_OK)
        return false;
    error = QString::fromUtf8(avifResultToString(result));
    return true;
}

QByteArray bytesOf(const avifRWData& data)
{
    if (!data.data || data.size == 0 || data.size > size_t(kMaxMetadataBytes))
        return {};
    return QByteArray(reinterpret_cast<const char*>(data.data), qsizetype(data.size));
}

// The file's rotation (counter-clockwise quarter turns) then mirroring, as HEIF orders them.
QImage applyTransforms(const QImage& image, const avifImage& source)
{
    QImage result = image;
    if (source.transformFlags & AVIF_TRANSFORM_IROT) {
        switch (source.irot.angle) {
        case 1: result = Orient(result, 8); break;
        case 2: result = Orient(result, 3); break;
        case 3: result = Orient(result, 6); break;
        default: break;
        }
    }
    if (source.transformFlags & AVIF_TRANSFORM_IMIR)
        result = source.imir.mode == 0 ? result.mirrored(false, true) : result.mirrored(true, false);
    return result;
}

const uint8_t* bytePointer(const QByteArray& data)
{
    return reinterpret_cast<const uint8_t*>(data.constData());
}

// What decoding takes for each pixel: the AV1 decoder's frame and libavif's planes beside it
// (4:4:4 at most, two bytes a sample past 8 bits), and the picture they are converted into.
int workingBytesPerPixel(const avifImage& parsed, bool alpha)
{
    const int sampleBytes = parsed.depth > 8 ? 2 : 1;
    const int planes = alpha ? 4 : 3;
    return 2 * planes * sampleBytes + (parsed.depth > 8 ? 8 : alpha ? 4 : 3);
}

} // namespace

QImage AvifDecode(const QByteArray& data, TPictureInfo& info, QString& error)
{
    const AvifPtr<avifDecoder> decoder(avifDecoderCreate());
    if (!decoder) {
        error = QStringLiteral("Not enough memory to read the picture");
        return {};
    }
    decoder->maxThreads = std::max(1, QThread::idealThreadCount());
    if (failed(avifDecoderSetIOMemory(decoder.get(), bytePointer(data), size_t(data.size())), error)
        || failed(avifDecoderParse(decoder.get()), error))
        return {};
    const avifImage& parsed = *decoder->image;
    if (!FitsDecodeBudget(QSize(int(std::min<uint32_t>(parsed.width, INT_MAX)),
                              int(std::min<uint32_t>(parsed.height, INT_MAX))),
            error, workingBytesPerPixel(parsed, decoder->alphaPresent)))
        return {};
    if (failed(avifDecoderNextImage(decoder.get()), error))
        return {};
    const avifImage& frame = *decoder->image;
    const bool alpha = decoder->alphaPresent;
    // Past 8 bits the samples are widened to 16; libavif fills an alpha the frame lacks.
    const bool deep = frame.depth > 8;
    const bool grey = frame.yuvFormat == AVIF_PIXEL_FORMAT_YUV400;
    const QImage::Format layout = deep ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                       : (alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage result(int(frame.width), int(frame.height), layout);
    if (result.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(frame.width).arg(frame.height);
        return {};
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, &frame);
    rgb.format = alpha || deep ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = deep ? 16 : 8;
    rgb.pixels = result.bits();
    rgb.rowBytes = uint32_t(result.bytesPerLine());
    if (failed(avifImageYUVToRGB(&frame, &rgb), error))
        return {};
    // Grey with alpha stays RGBA of equal channels; grey alone keeps one channel of the three
    // libavif expanded it to (its range and depth conversion applied).
    if (grey && !alpha) {
        result = GreyOfEqualChannels(result);
        if (result.isNull()) {
            error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(frame.width).arg(frame.height);
            return {};
        }
    }
    info.exif = bytesOf(frame.exif);
    info.xmp = bytesOf(frame.xmp);
    info.icc = bytesOf(frame.icc);
    return applyTransforms(result, frame);
}

QByteArray AvifEncode(const QImage& image, const TPictureInfo& info, QString& error)
{
    const bool alpha = image.hasAlphaChannel();
    // A picture of more than 8 bits a channel is given all 16 and kept at AVIF's deepest, 12.
    const bool deep = HasDeepSamples(image);
    const QImage pixels = image.convertToFormat(deep ? QImage::Format_RGBA64
            : alpha                                  ? QImage::Format_RGBA8888
                                                     : QImage::Format_RGB888);
    if (pixels.isNull()) {
        error = QStringLiteral("Not enough memory to encode the picture");
        return {};
    }
    const AvifPtr<avifImage> out(avifImageCreate(
        uint32_t(pixels.width()), uint32_t(pixels.height()), deep ? kDeepAvifDepth : 8, AVIF_PIXEL_FORMAT_YUV444));
    const AvifPtr<avifEncoder> encoder(avifEncoderCreate());
    if (!out || !encoder) {
        error = QStringLiteral("Not enough memory to encode the picture");
        return {};
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, out.get());
    rgb.format = alpha || deep ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = deep ? 16 : 8;
    rgb.ignoreAlpha = !alpha ? AVIF_TRUE : AVIF_FALSE;
    rgb.pixels = const_cast<uint8_t*>(pixels.constBits()); // only read by the conversion
    rgb.rowBytes = uint32_t(pixels.bytesPerLine());
    if (failed(avifImageRGBToYUV(out.get(), &rgb), error))
        return {};
    if (!info.icc.isEmpty())
        avifImageSetProfileICC(out.get(), bytePointer(info.icc), size_t(info.icc.size()));
    if (!info.exif.isEmpty())
        avifImageSetMetadataExif(out.get(), bytePointer(info.exif), size_t(info.exif.size()));
    if (!info.xmp.isEmpty())
        avifImageSetMetadataXMP(out.get(), bytePointer(info.xmp), size_t(info.xmp.size()));
    // The picture is already upright: whatever the EXIF said, nothing is turned on reading.
    out->transformFlags &= ~(AVIF_TRANSFORM_IROT | AVIF_TRANSFORM_IMIR);

    // Quality 100 is lossless quantisation; lower qualities spread over libavif's 0-63.
    const int quality = WriteQuality(info, kDefaultAvifQuality);
    const int quantizer = std::clamp((100 - quality) * AVIF_QUANTIZER_WORST_QUALITY / 100, 0, 63);
    encoder->minQuantizer = encoder->maxQuantizer = quantizer;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = quantizer;
    encoder->speed = 8;
    encoder->maxThreads = std::max(1, QThread::idealThreadCount());
    avifRWData output = AVIF_DATA_EMPTY;
    const avifResult result = avifEncoderWrite(encoder.get(), out.get(), &output);
    const std::unique_ptr<avifRWData, decltype(&avifRWDataFree)> owned(&output, &avifRWDataFree);
    if (failed(result, error))
        return {};
    return QByteArray(reinterpret_cast<const char*>(output.data), qsizetype(output.size));
}

} // namespace Platform
