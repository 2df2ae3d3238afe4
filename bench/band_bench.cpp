// SPDX-License-Identifier: MIT
// The preview on a 6000 x 4000 picture, band rows 1000-2999 at scale 90, against the floor
// of writing its result bytes at all. `quorrel_bench --click-once` runs a few clicks of the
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

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int BandTop = 1000;
constexpr int BandBottom = 3000;
constexpr int Scale = 90;
const QSize BandView(520, 380);
const QSize ResultView(520, 420);

// Deterministic content: a gradient with pseudo-random noise, so nothing compresses or
// repeats in a way a cache could exploit.
const QImage& picture()
{
    static const QImage image = [] {
        QImage p(Width, Height, QImage::Format_RGB888);
        uint32_t state = 12345;
        for (int y = 0; y < Height; ++y) {
            uchar* row = p.scanLine(y);
            for (int x = 0; x < Width * 3; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = uchar(((x / 3 + y) >> 5) + (state >> 27));
            }
        }
        return p;
    }();
    return image;
}

size_t resultBytes()
{
    const int rows = Height - (BandBottom - BandTop) + Quorrel::NewBandHeight(BandBottom - BandTop, Scale);
    return size_t(Width) * 3 * size_t(rows);
}

void setThreads(benchmark::State& state)
{
    Platform::SetResampleThreads(int(state.range(0)));
    state.counters["threads"] = double(state.range(0));
}

void BM_Stretch(benchmark::State& state)
{
    setThreads(state);
    Quorrel::BandStretcher stretcher;
    Quorrel::BandStretcher::Preview out;
    for (auto _ : state) {
        stretcher.stretch(picture(), BandTop, BandBottom, Scale, out);
        benchmark::DoNotOptimize(out.result.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(resultBytes()));
}

// The floor: the result's bytes copied into a buffer whose pages are already mapped.
void BM_FloorMemcpyWarm(benchmark::State& state)
{
    const size_t bytes = resultBytes();
    auto target = std::make_unique<uint8_t[]>(bytes); // value-initialised: touched
    const uint8_t* source = picture().constBits();
    for (auto _ : state) {
        std::memcpy(target.get(), source, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The same into a new buffer each time, paying for its page faults.
void BM_FloorMemcpyFresh(benchmark::State& state)
{
    const size_t bytes = resultBytes();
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
        stretcher.stretch(picture(), BandTop, BandBottom, Scale, out);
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
        const QImage half = Platform::Resample(picture(), Width / 2, Height / 2, Platform::rfBicubic);
        benchmark::DoNotOptimize(half.constBits());
    }
}

BENCHMARK(BM_Stretch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorMemcpyWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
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
        if (!stretcher.stretch(picture(), BandTop, BandBottom, scale, next))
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
