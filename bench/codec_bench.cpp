// SPDX-License-Identifier: MIT
// Loading and saving photograph-sized pictures through the codec layer, next to Qt's reader
// and writer alone, the plain C libraries at their defaults (libpng, TurboJPEG) and Magick++,
// in one run. Also the DCT-scaled first picture of a JPEG, the PNG deflate levels and WebP.
// `codec_bench --peak-load FILE` only loads FILE through the codec layer (for GNU time, see
// load_memory.sh); `--write png24|jpeg108 FILE` writes the 24-MP test PNG or the 108-MP test
// JPEG there.
#include "CodecFormats.h"
#include "CodecJpegRead.h"
#include "CodecPictures.h"
#include "CodecPngWrite.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "ImageEnIO.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <Magick++.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace BenchPictures;

namespace {

const QSize kViewSize(520, 420); // the size of a view on the window, as in quorrel_bench

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString target(const char* extension)
{
    return folder().filePath(QStringLiteral("out.") + QLatin1String(extension));
}

void loaded(benchmark::State& state, int kind)
{
    state.SetLabel(Label(kind));
    const QImage& p = Picture(kind);
    state.SetBytesProcessed(int64_t(state.iterations()) * p.width() * p.height() * 3);
}

void BM_LoadCodecLayer(benchmark::State& state)
{
    const int kind = int(state.range(0));
    QByteArray bytes = Encoded(kind);
    for (auto _ : state) {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        Platform::TDecoded decoded
            = Platform::DecodePicture(&device, IsPng(kind) ? Platform::ioPNG : Platform::ioJPEG);
        if (decoded.image.isNull())
            state.SkipWithError(qPrintable(decoded.error));
        benchmark::DoNotOptimize(decoded.image.constBits());
    }
    loaded(state, kind);
}

// Qt's reader hands over 32-bit pixels; the bitmap holds 24-bit ones, so the conversion counts.
void BM_LoadQt(benchmark::State& state)
{
    const int kind = int(state.range(0));
    QByteArray bytes = Encoded(kind);
    for (auto _ : state) {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device, IsPng(kind) ? "png" : "jpeg");
        const QImage image = reader.read().convertToFormat(QImage::Format_RGB888);
        if (image.isNull())
            state.SkipWithError(qPrintable(reader.errorString()));
        benchmark::DoNotOptimize(image.constBits());
    }
    loaded(state, kind);
}

// libpng's simplified API into 8-bit RGB, at its defaults.
void BM_LoadLibpng(benchmark::State& state)
{
    const QByteArray& bytes = Encoded(Png24);
    for (auto _ : state) {
        std::vector<uint8_t> pixels; // fresh pixels each time, as a load has
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.constData(), size_t(bytes.size()))) {
            state.SkipWithError(image.message);
            break;
        }
        image.format = PNG_FORMAT_RGB;
        pixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            state.SkipWithError(image.message);
        benchmark::DoNotOptimize(pixels.data());
    }
    loaded(state, Png24);
}

// TurboJPEG into 8-bit RGB with its default (accurate) DCT, what Pillow and OpenCV build on.
void BM_LoadTurboJpeg(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QByteArray& bytes = Encoded(kind);
    const QImage& p = Picture(kind);
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        // Fresh pixels each time, as a load has.
        std::vector<uint8_t> pixels(size_t(p.width()) * size_t(p.height()) * 3);
        if (tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                static_cast<unsigned long>(bytes.size()), pixels.data(), p.width(), 0, p.height(), TJPF_RGB,
                0)
            != 0)
            state.SkipWithError(tjGetErrorStr2(handle));
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
    loaded(state, kind);
}

void BM_LoadMagick(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QByteArray& bytes = Encoded(kind);
    const QImage& p = Picture(kind);
    std::vector<uchar> pixels(size_t(p.width()) * size_t(p.height()) * 3);
    for (auto _ : state) {
        try {
            Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
            Magick::Image image;
            image.magick(IsPng(kind) ? "PNG" : "JPEG");
            image.read(blob);
            image.write(0, 0, size_t(p.width()), size_t(p.height()), "RGB", Magick::CharPixel, pixels.data());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    loaded(state, kind);
}

// From the file's bytes to a picture that covers a view: the DCT-scaled decode.
void BM_FirstPicture(benchmark::State& state)
{
    const int kind = int(state.range(0));
    QByteArray bytes = Encoded(kind);
    for (auto _ : state) {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        const Platform::TJpegPreview preview = Platform::DecodeJpegPreview(&device, kViewSize);
        if (preview.image.isNull())
            state.SkipWithError(qPrintable(preview.error));
        benchmark::DoNotOptimize(preview.image.constBits());
    }
    state.SetLabel(Label(kind));
}

// The same eighth from TurboJPEG alone (its fast transform and upsampling, on one thread).
void BM_FirstPictureTurboJpeg(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QByteArray& bytes = Encoded(kind);
    const QImage& p = Picture(kind);
    const int width = (p.width() + 7) / 8;
    const int height = (p.height() + 7) / 8;
    tjhandle handle = tjInitDecompress();
    for (auto _ : state) {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
        if (tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.constData()),
                static_cast<unsigned long>(bytes.size()), pixels.data(), width, 0, height, TJPF_RGB,
                TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE)
            != 0)
            state.SkipWithError(tjGetErrorStr2(handle));
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(handle);
    state.SetLabel(Label(kind));
}

enum SaveFormat { SavePng, SaveJpeg, SaveWebp, SaveWebpLossless };

const char* extensionOf(int format)
{
    return format == SavePng ? "png" : format == SaveJpeg ? "jpg" : "webp";
}

void saved(benchmark::State& state, int format, const QString& file)
{
    static const char* const labels[] = { "PNG 24 MP", "JPEG 24 MP", "WebP 24 MP", "WebP lossless 24 MP" };
    state.SetLabel(labels[format]);
    state.counters["MB"] = double(QFileInfo(file).size()) / 1e6;
}

void BM_SaveCodecLayer(benchmark::State& state)
{
    const int format = int(state.range(0));
    const int fileType = format == SavePng ? Platform::ioPNG
        : format == SaveJpeg               ? Platform::ioJPEG
                                           : Platform::ioWebP;
    Platform::TPictureInfo info;
    info.lossless = format == SaveWebpLossless;
    for (auto _ : state)
        Platform::EncodePicture(Picture(Png24), target(extensionOf(format)), fileType, info);
    saved(state, format, target(extensionOf(format)));
}

void BM_SaveQt(benchmark::State& state)
{
    const int format = int(state.range(0));
    for (auto _ : state) {
        QImageWriter writer(target(extensionOf(format)),
            format == SavePng        ? "png"
                : format == SaveJpeg ? "jpeg"
                                     : "webp");
        if (!writer.write(Picture(Png24)))
            state.SkipWithError(qPrintable(writer.errorString()));
    }
    saved(state, format, target(extensionOf(format)));
}

// libpng's simplified writer at its defaults.
void BM_SaveLibpng(benchmark::State& state)
{
    const QImage& p = Picture(Png24);
    const QByteArray name = target("png").toLocal8Bit();
    for (auto _ : state) {
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(p.width());
        image.height = png_uint_32(p.height());
        image.format = PNG_FORMAT_RGB;
        if (!png_image_write_to_file(
                &image, name.constData(), 0, p.constBits(), png_int_32(p.bytesPerLine()), nullptr))
            state.SkipWithError(image.message);
    }
    saved(state, SavePng, target("png"));
}

void BM_SaveMagick(benchmark::State& state)
{
    const int format = int(state.range(0));
    const QImage& p = Picture(Png24);
    for (auto _ : state) {
        try {
            Magick::Image image(
                size_t(p.width()), size_t(p.height()), "RGB", Magick::CharPixel, p.constBits());
            image.magick(format == SavePng ? "PNG" : "JPEG");
            if (format == SaveJpeg)
                image.quality(75);
            image.write(target(extensionOf(format)).toStdString());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    saved(state, format, target(extensionOf(format)));
}

void slow(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
}

BENCHMARK(BM_LoadCodecLayer)->Arg(Png24)->Arg(Jpeg24)->Arg(Jpeg108)->Apply(slow);
BENCHMARK(BM_LoadQt)->Arg(Png24)->Arg(Jpeg24)->Arg(Jpeg108)->Apply(slow);
BENCHMARK(BM_LoadLibpng)->Apply(slow);
BENCHMARK(BM_LoadTurboJpeg)->Arg(Jpeg24)->Arg(Jpeg108)->Apply(slow);
BENCHMARK(BM_LoadMagick)->Arg(Png24)->Arg(Jpeg24)->Apply(slow);
BENCHMARK(BM_FirstPicture)->Arg(Jpeg24)->Arg(Jpeg108)->Apply(slow);
BENCHMARK(BM_FirstPictureTurboJpeg)->Arg(Jpeg24)->Arg(Jpeg108)->Apply(slow);
BENCHMARK(BM_SaveCodecLayer)->Arg(SavePng)->Arg(SaveJpeg)->Arg(SaveWebp)->Arg(SaveWebpLossless)->Apply(slow);
BENCHMARK(BM_SaveQt)->Arg(SavePng)->Arg(SaveJpeg)->Arg(SaveWebp)->Apply(slow);
BENCHMARK(BM_SaveLibpng)->Apply(slow);
BENCHMARK(BM_SaveMagick)->Arg(SavePng)->Arg(SaveJpeg)->Apply(slow);

int peakLoad(const char* fileName)
{
    QFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", fileName);
        return 2;
    }
    const Platform::TDecoded decoded = Platform::DecodePicture(&file, Platform::ioUnknown);
    if (decoded.image.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(decoded.error));
        return 1;
    }
    std::printf("%d x %d, %lld bytes of pixels\n", decoded.image.width(), decoded.image.height(),
        static_cast<long long>(decoded.image.sizeInBytes()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Platform::RaiseDecoderAllocationLimit();
    if (argc == 3 && std::strcmp(argv[1], "--peak-load") == 0)
        return peakLoad(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        const bool png = std::strcmp(argv[2], "png24") == 0;
        if (!png && std::strcmp(argv[2], "jpeg108") != 0)
            return 2;
        QFile file(QString::fromLocal8Bit(argv[3]));
        const QByteArray& bytes = Encoded(png ? Png24 : Jpeg108);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 1;
    }
    Magick::InitializeMagick(*argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
