// Records per second written to and read from record XML, for a list of
// 10,000 connection records.

#include "KroShare/uItemPersistence.h"
#include "model/sites/uConnectionInfoSocket.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace kroshare;
using namespace model;

namespace {

// Fill builds the list that both benchmarks use. The write benchmark times AsStringStream into a
// new string on each pass; the read benchmark makes its text once, before the loop, and times
// AsItems into a new list. RecordCount sets the fill size and the items counted per pass, so the
// two have to stay one constant.
constexpr int RecordCount = 10000;

void Fill(TConnectionInfoSockets &records)
{
    TConnectionInfoSockets::Register();
    for (int i = 0; i < RecordCount; ++i) {
        TConnectionInfoSocket *record = records.Add();
        record->SetConnectionInfoID(i + 1);
        record->SetConnectTimeOut(3000);
        record->SetRetries(3);
        record->SetTimeOut(5000);
        record->SetEnabled(i % 2 == 0);
        record->SetKeepOpen(true);
        record->SetMonitorType(1);
        // Dividing by 250 keeps both numbers within an address byte and gives each record its own
        // host: i = 9,999 becomes 10.1.39.249.
        record->SetHost("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250));
        record->SetPort(502 + i % 100);
        record->EndUpdate();
        record->ForceState(isPersistent);
    }
}

void BM_WriteRecordXML(benchmark::State &state)
{
    TConnectionInfoSockets records;
    Fill(records);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        TItemPersistence_XML::AsStringStream(records, text);
        // Each pass writes the same records, so the last size stands for all of them in the byte
        // rate.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_ReadRecordXML(benchmark::State &state)
{
    TConnectionInfoSockets source;
    Fill(source);
    std::string text;
    TItemPersistence_XML::AsStringStream(source, text);
    for (auto _ : state) {
        // A new list per pass starts empty; its destruction is timed too.
        TConnectionInfoSockets records;
        TItemPersistence_XML::AsItems(text, records);
        benchmark::DoNotOptimize(records.Count());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

} // namespace

BENCHMARK(BM_WriteRecordXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecordXML)->Unit(benchmark::kMillisecond);
