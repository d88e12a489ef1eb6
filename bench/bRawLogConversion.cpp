// Rows per second of turning an R3302 long-term log into summaries: the
// CSV text, held in memory, read into a grid (a counting pass and a reading
// pass) and turned into one TDeviceInputSummary per input and row. The log
// holds 20,000 rows of 100 columns: 25 inputs (one string voltage, 24
// monoblock voltages), each with its instantaneous value, average, minimum
// and maximum; a preamble line and a header row. The yardstick parses the
// same text once with the bare CSV parser, counting its fields: the ratio is
// what the second pass, the grid and the summaries add to the parse any
// reader pays. A third figure reads the grid alone; a fourth fills a
// summary list that keeps no primary-key index, to show what the list's
// upkeep of that index costs.

#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/rules/uRawMeasurementDataCounter.h"
#include "model/rules/uRawMeasurementDataReader.h"
#include "model/rules/uRawMeasurementDataToSummaries.h"
#include "model/rules/uPbCSVParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

using namespace model;

namespace {

constexpr int Rows = 20000;
constexpr int Inputs = 25;
constexpr int Statistics[] = {-1, 3, 1, 2}; // instantaneous, average, minimum, maximum
constexpr int Columns = Inputs * 4;
constexpr std::int64_t Summaries = static_cast<std::int64_t>(Inputs) * Rows;

struct TLongTermLog {
    std::string Csv;
    TDeviceInputs DeviceInputs;

    TLongTermLog()
    {
        Csv = "Continuous log;string 1;file 1700000000\n";
        for (int input = 0; input < Inputs; ++input) {
            const int scope = 10 + input;
            const int type = input == 0 ? 7 : 1;
            for (const int statistic : Statistics)
                Csv += "," + std::to_string(scope) + "|" + std::to_string(type) +
                       (statistic < 0 ? "" : "|" + std::to_string(statistic));
            TDeviceInput *record = DeviceInputs.Add(input == 0 ? &TDeviceInputStringVoltage::StaticClass()
                                                               : &TDeviceInputMonoblockVoltage::StaticClass());
            record->SetDeviceInputID(input + 1);
            record->SetScopeHierarchyId(scope);
            record->SetMeasurementTypeId(type);
            record->SetDeviceType(input == 0 ? "3" : "1");
            record->EndUpdate();
        }
        Csv += "\n";
        char value[16];
        for (int row = 0; row < Rows; ++row) {
            Csv += std::to_string(1700000000 + row * 3600);
            for (int column = 0; column < Columns; ++column) {
                const double base = column < 4 ? 54.0 - row * 0.0001 : 13.5 - (row % 97) * 0.002;
                std::snprintf(value, sizeof value, ",%.3f", base + (column % 4) * 0.01);
                Csv += value;
            }
            Csv += "\n";
        }
    }
};

const TLongTermLog &Log()
{
    static const TLongTermLog log;
    return log;
}

void Report(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * Rows);
    state.counters["csv_bytes"] = static_cast<double>(Log().Csv.size());
}

void BM_RawLogCsvParse(benchmark::State &state)
{
    const TLongTermLog &log = Log();
    for (auto _ : state) {
        std::istringstream stream(log.Csv);
        TPbCSVParser parser;
        SetUpRawLogParser(parser);
        std::int64_t fields = 0;
        parser.OnValue = [&fields](std::int64_t, std::int64_t, const std::string &) { ++fields; };
        parser.ParseFromStream(stream, 0);
        benchmark::DoNotOptimize(fields);
    }
    Report(state);
}
BENCHMARK(BM_RawLogCsvParse)->Unit(benchmark::kMillisecond);

void BM_RawLogToGrid(benchmark::State &state)
{
    const TLongTermLog &log = Log();
    for (auto _ : state) {
        std::istringstream stream(log.Csv);
        const auto data = TRawMeasurementDataReader().ReadDataFromStream(stream);
        if (data->RowCount() != Rows + 1 || data->ColumnCount() != Columns + 1)
            state.SkipWithError("not the log's grid");
    }
    Report(state);
    state.SetLabel("yardstick: BM_RawLogCsvParse");
}
BENCHMARK(BM_RawLogToGrid)->Unit(benchmark::kMillisecond);

void ConvertLog(benchmark::State &state, bool keepPrimaryIndex)
{
    const TLongTermLog &log = Log();
    for (auto _ : state) {
        std::istringstream stream(log.Csv);
        const auto data = TRawMeasurementDataReader().ReadDataFromStream(stream);
        TDeviceInputSummarys summaries;
        summaries.SetKeepPrimaryIndex(keepPrimaryIndex);
        TRawMeasurementDataToSummaries::GenerateSummariesFromRawData(log.DeviceInputs, summaries, *data);
        if (summaries.Count() != Summaries)
            state.SkipWithError("not one summary per input and row");
    }
    Report(state);
    state.SetLabel("yardstick: BM_RawLogCsvParse");
}

void BM_RawLogToSummaries(benchmark::State &state)
{
    ConvertLog(state, true);
}
BENCHMARK(BM_RawLogToSummaries)->Unit(benchmark::kMillisecond);

void BM_RawLogToSummariesUnindexedList(benchmark::State &state)
{
    ConvertLog(state, false);
}
BENCHMARK(BM_RawLogToSummariesUnindexedList)->Unit(benchmark::kMillisecond);

} // namespace
