// SPDX-License-Identifier: MIT
// The first click after a picture is opened, as the editor meets it: the document reads the
// JPEG, the user looks at it while the document makes its result blocks ready, then the band
// (the middle half of the rows at scale 90) is set and its full-size result made (as the
// worker makes it once the band rests, or a drag asks for it). The time is the first click's;
// steady_ms is the median of the clicks after it on the same document (the band moved by two
// rows each time), first_per_steady their ratio.
#include "BandDocument.h"
#include "CodecPictures.h"
#include "Resampler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kSteadyClicks = 5;

QString pictureFile(int kind)
{
    static int argc = 1;
    static char name[] = "quorrel_bench";
    static char* argv[] = { name, nullptr };
    static const QCoreApplication* app
        = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    static QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("first-click-%1.jpg").arg(kind));
    if (!QFileInfo::exists(file) && !BenchPictures::Picture(kind).save(file, "JPEG", 90))
        return {};
    return file;
}

// One click: the band at rows [top, bottom) and its full-size result, in milliseconds.
double click(Quorrel::BandDocument& document, int top, int bottom)
{
    QElapsedTimer clock;
    clock.start();
    document.setBandRows(top, bottom);
    benchmark::DoNotOptimize(document.waitForResult().constBits());
    return double(clock.nsecsElapsed()) / 1e6;
}

// Args: threads, megapixels (24 or 108).
void BM_FirstClickAfterLoad(benchmark::State& state)
{
    Platform::SetResampleThreads(int(state.range(0)));
    const int kind = state.range(1) >= 100 ? BenchPictures::Jpeg108 : BenchPictures::Jpeg24;
    const QString file = pictureFile(kind);
    if (file.isEmpty()) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    double first = 0;
    std::vector<double> steady;
    for (auto _ : state) {
        Quorrel::BandDocument document;
        if (!document.open(file).succeeded()) {
            state.SkipWithError("the picture could not be opened");
            return;
        }
        // The user looks at the picture first.
        document.resultBufferBytes();
        const int height = document.master().height();
        const double ms = click(document, height / 4, height * 3 / 4);
        state.SetIterationTime(ms / 1e3);
        first += ms;
        for (int i = 1; i <= kSteadyClicks; ++i)
            steady.push_back(click(document, height / 4 + 2 * i, height * 3 / 4 + 2 * i));
        QCoreApplication::processEvents();
    }
    std::sort(steady.begin(), steady.end());
    const double median = steady.empty() ? 0 : steady[steady.size() / 2];
    const double firstMean = first / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["first_ms"] = firstMean;
    state.counters["steady_ms"] = median;
    state.counters["first_per_steady"] = median > 0 ? firstMean / median : 0;
    state.counters["threads"] = double(state.range(0));
}

BENCHMARK(BM_FirstClickAfterLoad)
    ->ArgsProduct({ { 1, 2 }, { 24, 108 } })
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
