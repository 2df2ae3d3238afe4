// SPDX-License-Identifier: MIT
// Loading and saving a 6000 x 4000 PNG and JPEG through the codec layer, next to Qt's reader
// and writer alone and Magick++ alone, so that the routing (Qt first, ImageMagick for what Qt
// lacks) rests on figures. 24 megapixels is within Debian's ImageMagick caps (16384 pixels a
// side, 128 megapixels, 256 MiB).
#include "CodecFormats.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "ImageEnIO.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <Magick++.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;

enum Format { Png, Jpeg };

const char* qtName(int format)
{
    return format == Png ? "png" : "jpeg";
}
const char* magickName(int format)
{
    return format == Png ? "PNG" : "JPEG";
}
int fileType(int format)
{
    return format == Png ? Platform::ioPNG : Platform::ioJPEG;
}

// A photograph's mix: smooth gradients with a little noise, so both codecs have real work.
const QImage& picture()
{
    static const QImage image = [] {
        QImage p(Width, Height, QImage::Format_RGB888);
        uint32_t state = 12345;
        for (int y = 0; y < Height; ++y) {
            uchar* row = p.scanLine(y);
            for (int x = 0; x < Width; ++x) {
                state = state * 1664525u + 1013904223u;
                const int n = int(state >> 29);
                row[3 * x] = uchar((x * 255 / Width + n) & 255);
                row[3 * x + 1] = uchar((y * 255 / Height + n) & 255);
                row[3 * x + 2] = uchar(((x + y) * 255 / (Width + Height) + n) & 255);
            }
        }
        return p;
    }();
    return image;
}

// The picture encoded once by Qt's writer, the input of every load.
const QByteArray& encoded(int format)
{
    static QByteArray cache[2];
    if (cache[format].isEmpty()) {
        QBuffer buffer(&cache[format]);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, qtName(format)).write(picture());
    }
    return cache[format];
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void setLabel(benchmark::State& state, int format)
{
    state.SetLabel(format == Png ? "PNG" : "JPEG");
    state.SetBytesProcessed(int64_t(state.iterations()) * Width * Height * 3);
}

void BM_LoadCodecLayer(benchmark::State& state)
{
    const int format = int(state.range(0));
    QByteArray bytes = encoded(format);
    for (auto _ : state) {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        Platform::TDecoded decoded = Platform::DecodePicture(&device, fileType(format));
        if (decoded.image.isNull())
            state.SkipWithError(qPrintable(decoded.error));
        benchmark::DoNotOptimize(decoded.image.constBits());
    }
    setLabel(state, format);
}

void BM_LoadQt(benchmark::State& state)
{
    const int format = int(state.range(0));
    QByteArray bytes = encoded(format);
    for (auto _ : state) {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device, qtName(format));
        const QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError(qPrintable(reader.errorString()));
        benchmark::DoNotOptimize(image.constBits());
    }
    setLabel(state, format);
}

// Decoding and handing the pixels over as 8-bit RGB, as a viewer needs them.
void BM_LoadMagick(benchmark::State& state)
{
    const int format = int(state.range(0));
    const QByteArray& bytes = encoded(format);
    std::vector<uchar> pixels(size_t(Width) * Height * 3);
    for (auto _ : state) {
        try {
            Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
            Magick::Image image;
            image.magick(magickName(format));
            image.read(blob);
            image.write(0, 0, Width, Height, "RGB", Magick::CharPixel, pixels.data());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    setLabel(state, format);
}

// Saves go to files: the codec layer's atomic save writes beside the target and renames.
QString target(int format)
{
    return folder().filePath(format == Png ? QStringLiteral("out.png") : QStringLiteral("out.jpg"));
}

void BM_SaveCodecLayer(benchmark::State& state)
{
    const int format = int(state.range(0));
    for (auto _ : state)
        Platform::EncodePicture(picture(), target(format), fileType(format));
    setLabel(state, format);
}

void BM_SaveQt(benchmark::State& state)
{
    const int format = int(state.range(0));
    for (auto _ : state) {
        QImageWriter writer(target(format), qtName(format));
        if (!writer.write(picture()))
            state.SkipWithError(qPrintable(writer.errorString()));
    }
    setLabel(state, format);
}

// The same quality as Qt's writer by default (75), from the same 8-bit RGB pixels.
void BM_SaveMagick(benchmark::State& state)
{
    const int format = int(state.range(0));
    const QImage& p = picture();
    for (auto _ : state) {
        try {
            Magick::Image image(Width, Height, "RGB", Magick::CharPixel, p.constBits());
            image.magick(magickName(format));
            if (format == Jpeg)
                image.quality(75);
            image.write(target(format).toStdString());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    setLabel(state, format);
}

void formats(benchmark::internal::Benchmark* b)
{
    b->Arg(Png)->Arg(Jpeg)->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_LoadCodecLayer)->Apply(formats);
BENCHMARK(BM_LoadQt)->Apply(formats);
BENCHMARK(BM_LoadMagick)->Apply(formats);
BENCHMARK(BM_SaveCodecLayer)->Apply(formats);
BENCHMARK(BM_SaveQt)->Apply(formats);
BENCHMARK(BM_SaveMagick)->Apply(formats);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Platform::RaiseDecoderAllocationLimit();
    Magick::InitializeMagick(*argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
