// The lead-acid string-detail report of one string of 240 blocks with six
// table types (block voltage, temperature, ohmic value, baseline, ripple and
// ohmic rise; three charts, four statistics columns, three string readings),
// every block with its limits and a few in warning or alarm, built and
// printed on the offscreen platform: straight to PDF (/0) and through the
// report archive and the conversion library (/1). Time, and the PDF's size
// in KB as a counter.
//
// Yardstick: the same cells (block number, value and limits of each of the
// six types for the 240 blocks) as one plain table of the report core
// printed straight to PDF: what the table's text alone costs, so the ratio
// shows what the module's builders, pictures, grids and charts add.

#include "bench/uBenchApplication.h"
#include "bench/uRunFixtures.h"
#include "client/foundation/uClientClasses.h"
#include "client/reporting/uDataModuleStringDetailReport.h"
#include "model/inputs/uMeasurementTypes.h"
#include "reports/uRAFtoPDF.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportPrinter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace model;

namespace fs = std::filesystem;

namespace {

constexpr int System = 7;
constexpr int StringNo = 1;
constexpr int Blocks = 240;
const int TableTypes[] = {1, 7, 5, 12, 9, 13};

// The readings and the folders of the run: the output folder and a program
// folder holding the conversion library (VELTO_HOME names it).
struct TStringDetailBench {
    TSupportedMeasurementTypes Types;
    TIntegerList Graph, Table, MonoblockStats, StringStats;
    TDataPointWithLimits Readings;
    fs::path Folder;

    TStringDetailBench()
    {
        RegisterClientClasses();
        BenchApplication();
        std::string pattern = (fs::temp_directory_path() / "bStringDetailXXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        Folder = pattern;
        fs::copy_file(TOBRELLE_LIBRARY, Folder / reports::ConversionLibraryName);
        ::setenv("VELTO_HOME", Folder.c_str(), 1);

        std::string channels;
        for (int b = 1; b <= Blocks; ++b)
            channels += (b > 1 ? "," : "") + std::to_string(b);
        const auto addType = [this](int type, int level, const std::string &inputs) {
            TSupportedMeasurementType &record = *Types.Add();
            record.SetSupportedMeasurementTypeID(type);
            record.SetDeviceLevel(level);
            record.SetDeviceString(StringNo);
            record.SetDeviceChannels(inputs);
            record.SetDescription(GetName(type));
        };
        for (int type : TableTypes) {
            addType(type, 3, channels);
            Table.Add(type);
        }
        for (int type : {3, 4, 2})
            addType(type, 2, type == 2 ? "1,2" : "1");
        for (int type : {1, 7, 5})
            Graph.Add(type);
        for (int type : {1, 7, 5, 9})
            MonoblockStats.Add(type);
        for (int type : {3, 4, 2})
            StringStats.Add(type);
        for (int b = 1; b <= Blocks; ++b)
            for (int type : TableTypes) {
                TDataPointWithLimit &reading = Add(type, b);
                reading.SetInWarning(b % 17 == 0);
                reading.SetInAlarm(b % 29 == 0);
            }
        Add(3, 1);
        Add(4, 1);
        Add(2, 1);
        Add(2, 2);
    }

    ~TStringDetailBench()
    {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }
    TStringDetailBench(const TStringDetailBench &) = delete;
    TStringDetailBench &operator=(const TStringDetailBench &) = delete;

    TDataPointWithLimit &Add(int type, int monoblock)
    {
        TDataPointWithLimit &reading = *Readings.Add();
        reading.SetR3300ID(System);
        reading.SetStringNumber(StringNo);
        reading.SetMeasurementType(type);
        reading.SetMonoblockNumber(monoblock);
        const double base = type == 1 ? 13.5 : type == 7 || type == 2 ? 22 : type == 9 ? 40 : type == 3 ? 324 : 4000;
        reading.SetValue(base * (1 + 0.0001 * (monoblock % 50)));
        reading.SetLowLimit(base * 0.9);
        reading.SetHighLimit(base * 1.1);
        reading.SetLowWarning(base * 0.95);
        reading.SetHighWarning(base * 1.05);
        return reading;
    }
};

TStringDetailBench &Bench()
{
    static TStringDetailBench &bench = KeepForTheRun(std::make_unique<TStringDetailBench>());
    return bench;
}

void BM_StringDetailReport(benchmark::State &state)
{
    TStringDetailBench &bench = Bench();
    const bool archive = state.range(0) == 1;
    const std::string pdf = (bench.Folder / (archive ? "archived.pdf" : "straight.pdf")).string();
    for (auto _ : state) {
        TDataModuleStringDetailReport module;
        module.ApplyMeasurementTypes(bench.Types, bench.Graph, bench.Table, bench.MonoblockStats, bench.StringStats);
        module.CreateReport("String Detail Report", System, 1, "Bench Exchange", StringNo, "String 1", 2,
                            EncodeDateTime(2026, 11, 3, 14, 25, 36, 0), true, pdf, bench.Readings, true, nullptr,
                            archive, "Arial", false);
    }
    state.counters["KB"] = static_cast<double>(fs::file_size(pdf)) / 1024.0;
    state.SetLabel("yardstick: BM_StringDetailYardstick");
}
BENCHMARK(BM_StringDetailReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StringDetailYardstick(benchmark::State &state)
{
    using namespace reports;
    TStringDetailBench &bench = Bench();
    const std::string pdf = (bench.Folder / "yardstick.pdf").string();
    for (auto _ : state) {
        TReportDocument document;
        document.Setup.Paper = TPaperSize::A4;
        document.Setup.Orientation = QPageLayout::Landscape;
        const double width = PrintableSizeOf(document.Setup).width();
        SetReportFooter(document, width, "String Detail Report", QImage(), "now");
        TTableBlock &table = document.Body.AddTable();
        table.AddColumn({"Block"}, 60);
        for (int type : TableTypes) {
            table.AddColumn({QString::fromStdString(GetShortName(type)), "Value"}, 60, Qt::AlignRight);
            table.AddColumn({"", "Critical Limit"}, 90, Qt::AlignRight);
        }
        table.RowCount = Blocks;
        const TDataPointWithLimits &readings = bench.Readings;
        table.CellOf = [&readings](int row, int column) -> TCell {
            if (column == 0)
                return {QString::number(row + 1)};
            const TDataPointWithLimit &reading = *readings.GetItem(row * 6 + (column - 1) / 2);
            const int type = reading.GetMeasurementType();
            return {QString::fromStdString(column % 2 == 1 ? DecodeMeasurementValue(type, false, "", reading.GetValue())
                                                           : StringDetailLimitsText(type, reading.GetLowLimit(),
                                                                                    reading.GetHighLimit()))};
        };
        PrintPdfAs(document, pdf);
    }
    state.counters["KB"] = static_cast<double>(fs::file_size(pdf)) / 1024.0;
}
BENCHMARK(BM_StringDetailYardstick)->Unit(benchmark::kMillisecond);

} // namespace
