// Stands in for the image library's JPEG XL reader and writer.
// SPDX-License-Identifier: MIT
#include "CodecJxl.h"

#include "CodecFit.h"
#include "CodecJpegWrite.h"
#include "CodecLimits.h"
#include "CodecMetadata.h"

#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace Platform {

namespace {

struct JxlDeleter
{
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
    void operator()(JxlEncoder* e) const { JxlEncoderDestroy(e); }
};
struct RunnerDeleter
{
    void operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }
};
using Runner = std::unique_ptr<void, RunnerDeleter>;

Runner makeRunner()
{
    return Runner(JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
}

// A metadata box being read: its buffer grows until the box fits, up to the metadata cap.
struct BoxReader
{
    QByteArray* target = nullptr;
    QByteArray buffer;

    void start(JxlDecoder* dec, QByteArray* into)
    {
        target = into;
        buffer.resize(qsizetype(64) * 1024);
        JxlDecoderSetBoxBuffer(dec, reinterpret_cast<uint8_t*>(buffer.data()), size_t(buffer.size()));
    }
    bool grow(JxlDecoder* dec)
    {
        const qsizetype used = buffer.size() - qsizetype(JxlDecoderReleaseBoxBuffer(dec));
        if (buffer.size() * 2 > kMaxMetadataBytes) {
            target = nullptr; // too large: left out
            return false;
        }
        buffer.resize(buffer.size() * 2);
        JxlDecoderSetBoxBuffer(dec, reinterpret_cast<uint8_t*>(buffer.data()) + used, size_t(buffer.size() - used));
        return true;
    }
    void finish(JxlDecoder* dec)
    {
        if (!target)
            return;
        const qsizetype left = qsizetype(JxlDecoderReleaseBoxBuffer(dec));
        *target = buffer.left(buffer.size() - left);
        target = nullptr;
    }
};

// What decoding takes for each pixel of the image (a frame cropped to a corner of it too):
// libjxl's canvas in floats, a channel each for colour and every extra channel, the RGBA
// picture it writes (16-bit samples past 8 bits), and the RGB copy of an opaque one.
int workingBytesPerPixel(const JxlBasicInfo& basic)
{
    const qint64 channels = qint64(basic.num_color_channels) + basic.num_extra_channels;
    const qint64 picture = basic.bits_per_sample > 8 ? 8 : 4;
    return int(std::min<qint64>(4 * channels + picture + 3, INT_MAX));
}

// The picture's own layout and the pixels libjxl is asked for to fill it: grey stays grey,
// more than 8 bits a sample give 16-bit samples; opaque colour is asked for as RGBA (libjxl
// fills the alpha) and, at 8 bits, made 24-bit RGB afterwards. Rows as QImage aligns them.
QImage::Format outputLayout(const JxlBasicInfo& basic, JxlPixelFormat& format)
{
    const bool deep = basic.bits_per_sample > 8;
    const bool grey = basic.num_color_channels == 1 && basic.alpha_bits == 0;
    format = { grey ? 1u : 4u, deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4 };
    if (grey)
        return deep ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    if (!deep)
        return QImage::Format_RGBA8888;
    return basic.alpha_bits > 0 ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
}

} // namespace

QImage JxlDecode(const QByteArray& data, TPictureInfo& info, QString& error)
{
    const std::unique_ptr<JxlDecoder, JxlDeleter> dec(JxlDecoderCreate(nullptr));
    const Runner runner = makeRunner();
    if (!dec || !runner) {
        error = QStringLiteral("Not enough memory to read the picture");
        return {};
    }
    JxlDecoderSetParallelRunner(dec.get(), JxlThreadParallelRunner, runner.get());
    JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE | JXL_DEC_BOX);
    JxlDecoderSetDecompressBoxes(dec.get(), JXL_TRUE);
    JxlDecoderSetInput(dec.get(), reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    JxlDecoderCloseInput(dec.get());

    JxlBasicInfo basic {};
    JxlPixelFormat format {};
    QImage result;
    bool frameDone = false;
    BoxReader box;
    QByteArray exif;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
        if (status == JXL_DEC_ERROR || status == JXL_DEC_NEED_MORE_INPUT) {
            // A picture whose boxes after the frame are damaged still opens.
            if (frameDone)
                break;
            error = status == JXL_DEC_ERROR ? QStringLiteral("The JPEG XL data is damaged")
                                            : QStringLiteral("The JPEG XL data ends too early");
            return {};
        }
        if (status != JXL_DEC_BOX_NEED_MORE_OUTPUT && status != JXL_DEC_NEED_IMAGE_OUT_BUFFER)
            box.finish(dec.get());
        if (status == JXL_DEC_SUCCESS)
            break;
        if (status == JXL_DEC_BASIC_INFO) {
            if (JxlDecoderGetBasicInfo(dec.get(), &basic) != JXL_DEC_SUCCESS) {
                error = QStringLiteral("The JPEG XL header is damaged");
                return {};
            }
            if (!FitsDecodeBudget(QSize(int(std::min<uint32_t>(basic.xsize, INT_MAX)),
                                      int(std::min<uint32_t>(basic.ysize, INT_MAX))),
                    error, workingBytesPerPixel(basic)))
                return {};
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            size_t size = 0;
            if (JxlDecoderGetICCProfileSize(dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) == JXL_DEC_SUCCESS
                && size > 0 && size <= size_t(kMaxMetadataBytes)) {
                QByteArray icc(qsizetype(size), Qt::Uninitialized);
                if (JxlDecoderGetColorAsICCProfile(dec.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                        reinterpret_cast<uint8_t*>(icc.data()), size) == JXL_DEC_SUCCESS)
                    info.icc = icc;
            }
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            const QImage::Format layout = outputLayout(basic, format);
            result = QImage(int(basic.xsize), int(basic.ysize), layout);
            size_t needed = 0;
            if (result.isNull() || JxlDecoderImageOutBufferSize(dec.get(), &format, &needed) != JXL_DEC_SUCCESS
                || needed != size_t(result.sizeInBytes())
                || JxlDecoderSetImageOutBuffer(dec.get(), &format, result.bits(), needed) != JXL_DEC_SUCCESS) {
                error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(basic.xsize).arg(basic.ysize);
                return {};
            }
        } else if (status == JXL_DEC_FULL_IMAGE) {
            frameDone = true;
        } else if (status == JXL_DEC_BOX) {
            JxlBoxType type {};
            JxlDecoderGetBoxType(dec.get(), type, JXL_TRUE);
            if (std::memcmp(type, "Exif", 4) == 0)
                box.start(dec.get(), &exif);
            else if (std::memcmp(type, "xml ", 4) == 0)
                box.start(dec.get(), &info.xmp);
        } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
            box.grow(dec.get());
        }
    }
    if (!frameDone || result.isNull()) {
        error = QStringLiteral("The JPEG XL file holds no picture");
        return {};
    }
    // The Exif box starts with the offset of the TIFF header within it.
    if (exif.size() > 4)
        info.exif = exif.mid(4);
    return result.format() == QImage::Format_RGBA8888 && basic.alpha_bits == 0
        ? result.convertToFormat(QImage::Format_RGB888)
        : result;
}

namespace {

bool ok(JxlEncoderStatus status)
{
    return status == JXL_ENC_SUCCESS;
}

QByteArray exifBox(const QByteArray& exif)
{
    return QByteArray(4, '\0') + exif; // the TIFF header right after the offset
}

// The picture's samples as libjxl takes them: 8 or 16 bits, three or four a pixel (Qt has no
// layout of three 16-bit samples: those are packed here from RGBX64).
struct JxlSamples
{
    QImage image;
    QByteArray packed;
    size_t stride = 0;

    bool isNull() const { return image.isNull() || stride == 0; }
    const void* data() const { return packed.isEmpty() ? static_cast<const void*>(image.constBits()) : packed.constData(); }
    size_t size() const { return stride * size_t(image.height()); }
};

JxlSamples samplesOf(const QImage& source, bool alpha, bool deep)
{
    JxlSamples samples;
    samples.image = source.convertToFormat(deep ? alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64
            : alpha                             ? QImage::Format_RGBA8888
                                                : QImage::Format_RGB888);
    if (samples.image.isNull())
        return samples;
    if (!deep || alpha) {
        samples.stride = size_t(samples.image.bytesPerLine());
        return samples;
    }
    const QImage& wide = samples.image;
    const size_t stride = size_t(wide.width()) * 3 * sizeof(quint16);
    samples.packed = QByteArray(qsizetype(stride) * wide.height(), Qt::Uninitialized);
    if (samples.packed.isEmpty())
        return samples;
    for (int y = 0; y < wide.height(); ++y) {
        const auto* in = reinterpret_cast<const quint16*>(wide.constScanLine(y));
        auto* out = reinterpret_cast<quint16*>(samples.packed.data() + qsizetype(stride) * y);
        for (int x = 0; x < wide.width(); ++x)
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = in[4 * x + c];
    }
    samples.stride = stride;
    return samples;
}

} // namespace

QByteArray JxlEncode(const QImage& image, const TPictureInfo& info, QString& error)
{
    const bool alpha = image.hasAlphaChannel();
    const bool deep = HasDeepSamples(image);
    const JxlSamples pixels = samplesOf(image, alpha, deep);
    const std::unique_ptr<JxlEncoder, JxlDeleter> enc(JxlEncoderCreate(nullptr));
    const Runner runner = makeRunner();
    if (pixels.isNull() || !enc || !runner) {
        error = QStringLiteral("Not enough memory to encode the picture");
        return {};
    }
    const int quality = WriteQuality(info, kDefaultJxlQuality);
    const bool lossless = quality >= 100;
    JxlEncoderSetParallelRunner(enc.get(), JxlThreadParallelRunner, runner.get());
    const bool boxes = !info.exif.isEmpty() || !info.xmp.isEmpty();
    if (boxes && (!ok(JxlEncoderUseContainer(enc.get(), JXL_TRUE)) || !ok(JxlEncoderUseBoxes(enc.get())))) {
        error = QStringLiteral("The JPEG XL writer cannot store metadata");
        return {};
    }
    JxlBasicInfo basic;
    JxlEncoderInitBasicInfo(&basic);
    basic.xsize = uint32_t(image.width());
    basic.ysize = uint32_t(image.height());
    basic.bits_per_sample = deep ? 16 : 8;
    basic.num_color_channels = 3;
    basic.alpha_bits = alpha ? basic.bits_per_sample : 0;
    basic.num_extra_channels = alpha ? 1 : 0;
    basic.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    bool good = ok(JxlEncoderSetBasicInfo(enc.get(), &basic));
    if (good && !info.icc.isEmpty())
        good = ok(JxlEncoderSetICCProfile(enc.get(), reinterpret_cast<const uint8_t*>(info.icc.constData()), size_t(info.icc.size())));
    if (good && info.icc.isEmpty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        good = ok(JxlEncoderSetColorEncoding(enc.get(), &srgb));
    }
    if (!good) {
        error = QStringLiteral("The JPEG XL writer refused the picture's colour profile");
        return {};
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    // cjxl's mapping of quality to distance: 90 gives 1.0, visually lossless.
    const float distance = quality >= 30 ? 0.1f + float(100 - quality) * 0.09f : 6.4f + float(30 - quality) * 0.2f;
    if (lossless)
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    else
        JxlEncoderSetFrameDistance(settings, distance);
    const JxlPixelFormat format { alpha ? 4u : 3u, deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN,
        pixels.stride };
    if (!ok(JxlEncoderAddImageFrame(settings, &format, pixels.data(), pixels.size()))) {
        error = QStringLiteral("The JPEG XL writer refused the picture");
        return {};
    }
    if (!info.exif.isEmpty()) {
        const QByteArray box = exifBox(info.exif);
        JxlEncoderAddBox(enc.get(), "Exif", reinterpret_cast<const uint8_t*>(box.constData()), size_t(box.size()), JXL_FALSE);
    }
    if (!info.xmp.isEmpty())
        JxlEncoderAddBox(enc.get(), "xml ", reinterpret_cast<const uint8_t*>(info.xmp.constData()), size_t(info.xmp.size()), JXL_FALSE);
    JxlEncoderCloseInput(enc.get());

    QByteArray out(qsizetype(64) * 1024, Qt::Uninitialized);
    size_t used = 0;
    for (;;) {
        uint8_t* next = reinterpret_cast<uint8_t*>(out.data()) + used;
        size_t available = size_t(out.size()) - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc.get(), &next, &available);
        used = size_t(next - reinterpret_cast<uint8_t*>(out.data()));
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            error = QStringLiteral("The JPEG XL writer failed");
            return {};
        }
        out.resize(out.size() * 2);
    }
    out.resize(qsizetype(used));
    return out;
}

} // namespace Platform
