// Records per second written to and read from record XML, for a list of
// 10,000 records with a field of every plain kind.

#include "uItemClass.h"
#include "uItemPersistence.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

#define TBenchRecord_FIELDS(F) \
    F(Integer, BenchRecordID)  \
    F(Boolean, Active)         \
    F(Word, Port)              \
    F(Byte, Retries)           \
    F(Single, Ratio)           \
    F(Double, Amount)          \
    F(DateTime, Stamp)         \
    F(String<64>, Name)        \
    F(String<>, Note)

class TBenchRecord : public TItem {
    KRO_ITEM(TBenchRecord, TItem, TBenchRecord_FIELDS)
};
KRO_ITEM_RULES(TBenchRecord, TBenchRecord_FIELDS)

class TBenchRecords : public TItems {
    KRO_ITEMS(TBenchRecords, TBenchRecord)
};

KRO_ITEM_IMPLEMENTATION(TBenchRecord, TBenchRecord_RulesBase, "BenchRecord", "BenchRecordID", 21, TBenchRecord_FIELDS)

constexpr int RecordCount = 10000;

void Fill(TBenchRecords &records)
{
    TBenchRecords::Register();
    for (int i = 0; i < RecordCount; ++i) {
        TBenchRecord *record = records.Add();
        record->SetBenchRecordID(i + 1);
        record->SetActive(i % 2 == 0);
        record->SetPort(static_cast<std::uint16_t>(10000 + i % 1000));
        record->SetRetries(3);
        record->SetRatio(0.1F * static_cast<float>(i % 10));
        record->SetAmount(1234.5678 + i);
        record->SetStamp(EncodeDateTime(2024, 5, 6, 7, 8, 9, i % 1000));
        record->SetName("Battery site " + std::to_string(i));
        record->SetNote("Line one\r\nLine two of the note");
        record->EndUpdate();
        record->ForceState(isPersistent);
    }
}

void BM_WriteRecordXML(benchmark::State &state)
{
    TBenchRecords records;
    Fill(records);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        TItemPersistence_XML::AsStringStream(records, text);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_ReadRecordXML(benchmark::State &state)
{
    TBenchRecords source;
    Fill(source);
    std::string text;
    TItemPersistence_XML::AsStringStream(source, text);
    for (auto _ : state) {
        TBenchRecords records;
        TItemPersistence_XML::AsItems(text, records);
        benchmark::DoNotOptimize(records.Count());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

} // namespace

BENCHMARK(BM_WriteRecordXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecordXML)->Unit(benchmark::kMillisecond);
