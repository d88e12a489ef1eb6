// Values per second of the triggered-log path of an R3302: the zip archive
// as downloaded, held in memory, its log unpacked into a stream, the CSV
// parsed into one TCSVDownloadData per value. The log holds 1,000,000
// values: 10,000 rows of 100 columns (one string voltage, 99 monoblock
// voltages), a preamble line and a header. The yardstick unpacks the same
// archive and walks the log's bytes once, counting separators and line
// feeds: the ratio is what parsing and making the records add to the
// unpacking and reading that any reader pays. A third figure fills a list
// that keeps no primary-key index, to show what the list's upkeep of that
// index costs per record.

#include "model/uModelClasses.h"
#include "server/controllers/tests/R3302ZipWriter.h"
#include "server/controllers/r3302/uCSVDownloadData.h"
#include "server/controllers/r3302/uR3302DownloadParser.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/controllers/r3302/uR3302LogArchive.h"
#include "server/uServerClasses.h"

#include "model/inputs/uDeviceInputMonoblockVoltage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

constexpr int Columns = 100;
constexpr int Rows = 10000;
constexpr std::int64_t Values = static_cast<std::int64_t>(Columns) * Rows;
constexpr std::uint64_t MaxLogSize = 512u * 1024 * 1024;

struct TTriggeredLog {
    std::vector<std::uint8_t> Zip;
    TDeviceInputs Inputs;
    std::size_t CsvSize = 0;

    TTriggeredLog()
    {
        RegisterModelClasses();
        RegisterServerClasses();
        std::string csv = "Triggered log;string 1;discharge;file 1700000000\ntimestamp";
        for (int column = 0; column < Columns; ++column) {
            const int scope = 10 + column;
            const int type = column == 0 ? 7 : 1;
            csv += "," + std::to_string(scope) + ":" + std::to_string(type);
            TDeviceInput *input = Inputs.Add(&TDeviceInputMonoblockVoltage::StaticClass());
            input->SetDeviceInputID(column + 1);
            input->SetScopeHierarchyId(scope);
            input->SetMeasurementTypeId(type);
            input->EndUpdate();
        }
        csv += "\n";
        char value[16];
        for (int row = 0; row < Rows; ++row) {
            csv += std::to_string(1700000000 + row * 60);
            for (int column = 0; column < Columns; ++column) {
                std::snprintf(value, sizeof value, ",%.3f", column == 0 ? 54.0 - row * 0.001 : 13.5 - (row % 97) * 0.002);
                csv += value;
            }
            csv += "\n";
        }
        CsvSize = csv.size();
        Zip = MakeZip({{"log.csv", csv}});
    }
};

const TTriggeredLog &Log()
{
    static const TTriggeredLog log;
    return log;
}

void Report(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * Values);
    state.counters["csv_bytes"] = static_cast<double>(Log().CsvSize);
    state.counters["zip_bytes"] = static_cast<double>(Log().Zip.size());
}

void BM_R3302TriggeredLogUnzipAndScan(benchmark::State &state)
{
    const TTriggeredLog &log = Log();
    for (auto _ : state) {
        std::stringstream stream(*R3302LogArchive::ExtractFirstEntry(log.Zip, MaxLogSize));
        const std::string &text = stream.str();
        const auto fields = std::count_if(text.begin(), text.end(), [](char c) { return c == ',' || c == '\n'; });
        benchmark::DoNotOptimize(fields);
    }
    Report(state);
}
BENCHMARK(BM_R3302TriggeredLogUnzipAndScan)->Unit(benchmark::kMillisecond);

void ParseTriggeredLog(benchmark::State &state, bool keepPrimaryIndex)
{
    const TTriggeredLog &log = Log();
    // Built-in settings: nothing is logged.
    const TServerParameters settings;
    const TServerServices services(settings);
    TR3302DownloadParser parser(services);
    for (auto _ : state) {
        std::stringstream stream(*R3302LogArchive::ExtractFirstEntry(log.Zip, MaxLogSize));
        TCSVDownloadDatas datas;
        datas.SetKeepPrimaryIndex(keepPrimaryIndex);
        parser.LoadFromCSV(stream, log.Inputs, datas, true);
        if (datas.Count() != Values)
            state.SkipWithError("not one record per value");
        benchmark::DoNotOptimize(datas.Count());
    }
    Report(state);
    state.SetLabel("yardstick: BM_R3302TriggeredLogUnzipAndScan");
}

void BM_R3302TriggeredLog(benchmark::State &state)
{
    ParseTriggeredLog(state, true);
}
BENCHMARK(BM_R3302TriggeredLog)->Unit(benchmark::kMillisecond);

void BM_R3302TriggeredLogUnindexedList(benchmark::State &state)
{
    ParseTriggeredLog(state, false);
}
BENCHMARK(BM_R3302TriggeredLogUnindexedList)->Unit(benchmark::kMillisecond);

} // namespace
