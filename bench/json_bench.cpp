// SPDX-License-Identifier: MIT
// json_bench: loading and compact writing of a 10 MB JSON document through Norvale.JSON,
// next to nlohmann-json's own DOM (parse, dump) on the same bytes, so that the cost of our
// value tree and element layer shows.
#include "Norvale.JSON.h"

#include "Encodings.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <random>

namespace {

// About 10 MB: an array of records with strings (some non-ASCII), integers, doubles,
// booleans, nulls and a nested array each.
const QByteArray& document()
{
    static const QByteArray bytes = [] {
        std::mt19937 random(42);
        QByteArray out = "{\"records\":[";
        for (int i = 0; out.size() < 10 * 1024 * 1024; ++i) {
            if (i > 0)
                out += ',';
            out += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"record " + QByteArray::number(random())
                + " Grüße\",\"price\":" + QByteArray::number(double(random()) / 997.0, 'g', 17)
                + ",\"active\":" + (random() % 2 ? "true" : "false") + ",\"note\":null,\"tags\":[\"a\",\"b\","
                + QByteArray::number(random() % 1000) + "]}";
        }
        out += "]}";
        return out;
    }();
    return bytes;
}

void BM_Norvale_Load(benchmark::State& state)
{
    const QByteArray& bytes = document();
    for (auto _ : state) {
        Norvale::TJSON doc(bytes, Platform::TEncoding::UTF8());
        benchmark::DoNotOptimize(doc.IsValid());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

void BM_Norvale_Write(benchmark::State& state)
{
    Norvale::TJSON doc(document(), Platform::TEncoding::UTF8());
    for (auto _ : state) {
        const QString text = doc.GetJSON();
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * document().size());
}

// An object of N members visited by position (Count, GetChild) and looked up by name: linear
// in N when members are found through an index.
void BM_Norvale_ManyMembers(benchmark::State& state)
{
    QByteArray bytes = "{";
    for (int i = 0; i < state.range(0); ++i)
        bytes += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    bytes += '}';
    for (auto _ : state) {
        Norvale::TJSON doc(bytes, Platform::TEncoding::UTF8());
        const int count = doc.Count();
        QString text;
        for (int i = 0; i < count; ++i)
            doc.TryGetString(doc.GetChild(i)->Name(), text);
        benchmark::DoNotOptimize(text.size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_Nlohmann_Parse(benchmark::State& state)
{
    const QByteArray& bytes = document();
    for (auto _ : state) {
        auto dom = nlohmann::json::parse(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(dom.size());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

void BM_Nlohmann_Dump(benchmark::State& state)
{
    const auto dom = nlohmann::json::parse(document().begin(), document().end());
    for (auto _ : state) {
        const std::string text = dom.dump(-1, ' ', true);
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * document().size());
}

} // namespace

BENCHMARK(BM_Norvale_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Norvale_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Norvale_ManyMembers)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_Nlohmann_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_Dump)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
