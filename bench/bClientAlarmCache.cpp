// The client's alarm cache applying the documents the server pushes:
//
// - One document of 10,000 alarms (a third of them R3302 alarms) into an
//   empty cache, as after the cache's request at login. Yardstick: the same
//   text parsed by the JSON reader alone.
// - A document of 100 elements into the full cache: 50 alarms changed, 25
//   new ones raised and lowered again, so that every run finds the same
//   cache. Yardstick: the same text parsed by the JSON reader alone.

#include "client/shell/uClientAlarmCache.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using json = nlohmann::json;

constexpr int FullCount = 10000;

json Element(int action, int key)
{
    const bool r3302 = key % 3 == 0;
    json element = json::array({r3302 ? "TCvEvR3302" : "TCvEvent", action, key, 100 + key % 500, r3302 ? 2 : 1,
                                r3302 ? 1013 : key % 19 + 1, 3, key % 16 + 1, key % 24 + 1, "A  ", "unsupported",
                                46000.25 + key * 1e-4, 46000.5, 46000.75, 0.0, 2, 1, 3, 1, r3302 ? 41 : 7, "13.5",
                                "12.25", "14.75"});
    if (r3302)
        for (const json &value : json::array({500 + key, 600 + key, true, true, 46001.0, false, 0.0}))
            element.push_back(value);
    return element;
}

const std::string &FullDocument()
{
    static const std::string document = [] {
        json alarms = json::array();
        for (int key = 1; key <= FullCount; ++key)
            alarms.push_back(Element(0, key));
        return json{{"alarms", alarms}}.dump();
    }();
    return document;
}

const std::string &ChangeDocument()
{
    static const std::string document = [] {
        json alarms = json::array();
        for (int k = 0; k < 50; ++k)
            alarms.push_back(Element(0, 1 + k * 197));
        for (int k = 0; k < 25; ++k)
            alarms.push_back(Element(0, FullCount + 1 + k));
        for (int k = 0; k < 25; ++k)
            alarms.push_back(Element(1, FullCount + 1 + k));
        return json{{"alarms", alarms}}.dump();
    }();
    return document;
}

void Apply(TClientAlarmCache &cache, const std::string &document)
{
    if (!cache.ProcessJsonEvents(document))
        throw std::runtime_error("the benchmark's document was refused");
}

void BM_ClientAlarmCacheFullDocument(benchmark::State &state)
{
    const std::string &document = FullDocument();
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<TClientAlarmCache>();
        state.ResumeTiming();
        Apply(*cache, document);
        state.PauseTiming();
        if (cache->Count() != FullCount)
            throw std::runtime_error("the full document left another count");
        cache.reset();
        state.ResumeTiming();
    }
    state.SetLabel("yardstick: BM_ClientAlarmCacheFullDocumentParse");
}
BENCHMARK(BM_ClientAlarmCacheFullDocument)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ClientAlarmCacheFullDocumentParse(benchmark::State &state)
{
    const std::string &document = FullDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(document));
}
BENCHMARK(BM_ClientAlarmCacheFullDocumentParse)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ClientAlarmCacheChangeDocument(benchmark::State &state)
{
    TClientAlarmCache cache;
    Apply(cache, FullDocument());
    const std::string &document = ChangeDocument();
    for (auto _ : state)
        Apply(cache, document);
    if (cache.Count() != FullCount)
        throw std::runtime_error("the change document left another count");
    state.SetLabel("yardstick: BM_ClientAlarmCacheChangeDocumentParse");
}
BENCHMARK(BM_ClientAlarmCacheChangeDocument)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ClientAlarmCacheChangeDocumentParse(benchmark::State &state)
{
    const std::string &document = ChangeDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(document));
}
BENCHMARK(BM_ClientAlarmCacheChangeDocumentParse)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
