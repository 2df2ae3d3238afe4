// SPDX-License-Identifier: MIT
// The preview on a 6000 x 4000 and a 12000 x 9000 picture, the middle half of the rows at
// scale 90, against the floor of writing its result bytes at all; on the 24-MP picture in each
// layout it keeps (8-bit RGB and RGBA, 16-bit RGB and RGBA, grey). `quorrel_bench --click-once` runs a few clicks of the
// editor once and exits, for peak_memory.sh.
#include "BandStretch.h"

#include "DisplayScale.h"
#include "Resampler.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// The 24-MP picture of the editor's figures and a 108-MP one (12000 x 9000), whose results
// are big enough that their page faults and huge pages show. The band is the middle half of
// the picture (rows 1000-2999 of 6000 x 4000) at scale 90.
constexpr int Scale = 90;
const QSize BandView(520, 380);
const QSize ResultView(520, 420);

struct Size
{
    int width;
    int height;
    int bandTop() const { return height / 4; }
    int bandBottom() const { return height * 3 / 4; }
};
constexpr Size Small { 6000, 4000 };
constexpr Size Large { 12000, 9000 };

Size sizeOf(int64_t megapixels)
{
    return megapixels >= 100 ? Large : Small;
}

// Deterministic content: a gradient with pseudo-random noise, so nothing compresses or
// repeats in a way a cache could exploit.
QImage makePicture(Size size)
{
    QImage p(size.width, size.height, QImage::Format_RGB888);
    uint32_t state = 12345;
    for (int y = 0; y < size.height; ++y) {
        uchar* row = p.scanLine(y);
        for (int x = 0; x < size.width * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = uchar(((x / 3 + y) >> 5) + (state >> 27));
        }
    }
    return p;
}

const QImage& picture(Size size = Small)
{
    static const QImage small = makePicture(Small);
    if (size.width == Small.width)
        return small;
    static const QImage large = makePicture(Large);
    return large;
}

size_t resultBytes(Size size)
{
    const int band = size.bandBottom() - size.bandTop();
    const int rows = size.height - band + Quorrel::NewBandHeight(band, Scale);
    return size_t(size.width) * 3 * size_t(rows);
}

void setThreads(benchmark::State& state)
{
    Platform::SetResampleThreads(int(state.range(0)));
    state.counters["threads"] = double(state.range(0));
}

// Args: threads, megapixels (24 or 108). Result buffers reused as in the editor.
void BM_Stretch(benchmark::State& state)
{
    setThreads(state);
    const Size size = sizeOf(state.range(1));
    Quorrel::BandStretcher stretcher;
    Quorrel::BandStretcher::Preview out;
    for (auto _ : state) {
        stretcher.stretch(picture(size), size.bandTop(), size.bandBottom(), Scale, out);
        benchmark::DoNotOptimize(out.result.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(resultBytes(size)));
}

// The layouts a picture keeps through the stretch, each made from the 24-MP picture: 8-bit RGB
// (the picture itself), 8-bit RGBA with straight and with premultiplied alpha, 16-bit RGB and
// RGBA, 8- and 16-bit grey. Alpha runs through every level (a diagonal ramp), so the
// alpha-weighted path never meets only opaque or only transparent pixels.
enum BenchLayout { Rgb8, Rgba8, Rgba8Premultiplied, Rgb16, Rgba16, Grey8, Grey16 };

QImage withAlpha(QImage image)
{
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (uint32_t((x + y) & 0xFF) << 24);
    }
    return image;
}

const QImage& layoutPicture(int layout)
{
    static const QImage pictures[] = {
        picture(),
        withAlpha(picture().convertToFormat(QImage::Format_ARGB32)),
        withAlpha(picture().convertToFormat(QImage::Format_ARGB32)).convertToFormat(QImage::Format_ARGB32_Premultiplied),
        picture().convertToFormat(QImage::Format_RGBX64),
        withAlpha(picture().convertToFormat(QImage::Format_ARGB32)).convertToFormat(QImage::Format_RGBA64),
        picture().convertToFormat(QImage::Format_Grayscale8),
        picture().convertToFormat(QImage::Format_Grayscale16),
    };
    return pictures[layout];
}

const char* layoutName(int layout)
{
    static const char* const names[] = { "RGB888", "ARGB32", "ARGB32_Premultiplied", "RGBX64", "RGBA64",
        "Grayscale8", "Grayscale16" };
    return names[layout];
}

// Args: threads, layout. The 24-MP picture, result buffers reused as in the editor.
void BM_StretchLayout(benchmark::State& state)
{
    setThreads(state);
    const QImage& master = layoutPicture(int(state.range(1)));
    Quorrel::BandStretcher stretcher;
    Quorrel::BandStretcher::Preview out;
    for (auto _ : state) {
        stretcher.stretch(master, Small.bandTop(), Small.bandBottom(), Scale, out);
        benchmark::DoNotOptimize(out.result.constBits());
    }
    state.SetLabel(layoutName(int(state.range(1))));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.result.sizeInBytes()));
}

// The first call of a new stretcher: its result buffers are fresh.
void BM_FirstStretch(benchmark::State& state)
{
    setThreads(state);
    const Size size = sizeOf(state.range(1));
    for (auto _ : state) {
        Quorrel::BandStretcher stretcher;
        Quorrel::BandStretcher::Preview out;
        stretcher.stretch(picture(size), size.bandTop(), size.bandBottom(), Scale, out);
        benchmark::DoNotOptimize(out.result.constBits());
        state.PauseTiming(); // the buffers' release is not the call's
        out = {};
        state.ResumeTiming();
    }
}

// The floor: the result's bytes copied into a buffer whose pages are already mapped.
// Arg: megapixels.
void BM_FloorMemcpyWarm(benchmark::State& state)
{
    const Size size = sizeOf(state.range(0));
    const size_t bytes = resultBytes(size);
    auto target = std::make_unique<uint8_t[]>(bytes); // value-initialised: touched
    const uint8_t* source = picture(size).constBits();
    for (auto _ : state) {
        std::memcpy(target.get(), source, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The floor of each layout: a warm copy of its 24-MP result's bytes (6000 x 3800 pixels of
// `bytes` bytes each). Arg: bytes a pixel.
void BM_FloorLayout(benchmark::State& state)
{
    const size_t bytes = size_t(Small.width) * 3800 * size_t(state.range(0));
    auto source = std::make_unique<uint8_t[]>(bytes);
    auto target = std::make_unique<uint8_t[]>(bytes);
    std::memset(source.get(), 7, bytes);
    for (auto _ : state) {
        std::memcpy(target.get(), source.get(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The same into a new buffer each time, paying for its page faults.
void BM_FloorMemcpyFresh(benchmark::State& state)
{
    const size_t bytes = resultBytes(Small);
    const uint8_t* source = picture().constBits();
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> target(new uint8_t[bytes]);
        std::memcpy(target.get(), source, bytes);
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// What a click costs until the views have new pixels to paint: the preview and the display
// copies of the band and of the result.
void BM_ClickToNewPixels(benchmark::State& state)
{
    setThreads(state);
    Quorrel::BandStretcher stretcher;
    Quorrel::BandStretcher::Preview out;
    for (auto _ : state) {
        stretcher.stretch(picture(), Small.bandTop(), Small.bandBottom(), Scale, out);
        const QImage band = Platform::DisplayCopy(out.band, BandView);
        const QImage result = Platform::DisplayCopy(out.result, ResultView);
        benchmark::DoNotOptimize(band.constBits());
        benchmark::DoNotOptimize(result.constBits());
    }
}

void BM_DisplayCopy(benchmark::State& state)
{
    setThreads(state);
    for (auto _ : state) {
        const QImage copy = Platform::DisplayCopy(picture(), ResultView);
        benchmark::DoNotOptimize(copy.constBits());
    }
}

// Qt's own smooth reduction of the same picture, for comparison with the display copy.
void BM_QtScaledSmooth(benchmark::State& state)
{
    for (auto _ : state) {
        const QImage copy = picture().scaled(ResultView, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(copy.constBits());
    }
}

// A general two-pass resample, both axes shrinking.
void BM_ResampleHalf(benchmark::State& state)
{
    setThreads(state);
    for (auto _ : state) {
        const QImage half = Platform::Resample(picture(), Small.width / 2, Small.height / 2, Platform::rfBicubic);
        benchmark::DoNotOptimize(half.constBits());
    }
}

BENCHMARK(BM_Stretch)->ArgsProduct({ { 1, 2 }, { 24, 108 } })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StretchLayout)
    ->ArgsProduct({ { 1, 2 }, { Rgb8, Rgba8, Rgba8Premultiplied, Rgb16, Rgba16, Grey8, Grey16 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FirstStretch)->ArgsProduct({ { 1, 2 }, { 24, 108 } })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorMemcpyWarm)->Arg(24)->Arg(108)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorLayout)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorMemcpyFresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClickToNewPixels)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayCopy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QtScaledSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleHalf)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Clicks as the editor makes them: each new preview is computed while the views still show
// the previous one, which is then replaced.
int clickOnce()
{
    Platform::SetResampleThreads(2);
    Quorrel::BandStretcher stretcher;
    Quorrel::BandStretcher::Preview shown;
    QImage shownBand;
    QImage shownResult;
    for (int scale : {90, 89, 90, 150, 90, 30, 90}) {
        Quorrel::BandStretcher::Preview next;
        if (!stretcher.stretch(picture(), Small.bandTop(), Small.bandBottom(), scale, next))
            return 1;
        shownBand = Platform::DisplayCopy(next.band, BandView);
        shownResult = Platform::DisplayCopy(next.result, ResultView);
        shown = std::move(next);
    }
    return shown.result.isNull() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--click-once")
        return clickOnce();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
