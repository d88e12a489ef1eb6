// The Graph by Trend page's "Add to Graph 1" for one block over 1,000 days,
// against a monitoring server whose summary table holds 2.5 million rows (2,500 block inputs × 1,000 days, stored once for the run by
// the direct-SQL bulk write, then indexed as the shipped index profile
// indexes it: DeviceInputID, InputTime). Timed on the window thread (the
// benchmark's thread), with the page's main connection:
//
// - Add to Graph 1: the click's work (GETDEVICEINPUTBYID, then
//   RPC_GETDEVICEINPUTSUMMARIESBYDATERANGE, the rows sorted and converted,
//   the trace drawn, the table rebuilt), then the chart replotted and the
//   table's visible rows painted. Yardstick: the query alone, the same
//   input and days through this process's direct-SQL path.
// - Where the time goes, each beside the same yardstick: the two calls
//   through the stubs on the main connection; the rows' sort and display
//   conversion; the trace added to a chart, replotted, and the table
//   rebuilt and painted (counters chart_ms and table_ms); and an open call
//   answering one Boolean (RPC_SERVERISLAPTOPEDITION), the floor of any
//   call.

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "bench/uBenchApplication.h"
#include "bench/uBenchServer.h"
#include "bench/uBenchServices.h"
#include "bench/uReportBench.h"
#include "bench/uRunFixtures.h"
#include "bench/uUnpolledSiteServer.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/views/uLongTermMemoryView.h"
#include "client/views/uTrendCharts.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "protocol/uCvServerModule.h"
#include "server/engine/uAltOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uReportDatabase.h"

#include <QCoreApplication>
#include <QImage>
#include <QListWidget>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

constexpr int Strings = 100;
constexpr int BlocksPerString = 25;
constexpr int Days = 1000;
// The plotted block: the first of string 1.
constexpr int PlottedString = 1;

void Check(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// The benchmarks' system and its summaries in a monitoring server's
// database, stored once for the run before that server starts: the server
// holds every system's device inputs in memory from its start, so records
// stored past it (as the shared bench server's would be) stay unknown to
// its calls. The benchmark thread's only.
class TTrendData {
public:
    static TTrendData &Get()
    {
        static TTrendData &data = KeepForTheRun(std::unique_ptr<TTrendData>(new TTrendData));
        return data;
    }

    TServerDaemon &Daemon() { return FServer.Daemon(); }
    int Site() const { return FServer.Site(); }
    int PlottedInput() const { return FPlottedInput; }
    TDateTime FirstDay() const { return FFirstDay; }
    TDateTime LastDay() const { return TDateTime(FFirstDay.Value + Days - 1); }

    // Another benchmark of the run may have pointed this process's direct-SQL
    // path elsewhere.
    void ConnectDirectSql() const
    {
        const TScratchDatabase &database = FServer.Database();
        BenchServices().Database().Init("LOCALHOST:" + database.FilePath().string(),
                                        database.Params().User, database.Params().Password);
    }

private:
    TTrendData() : FServer("Trend Bench")
    {
        const int site = FServer.Site();
        TReportDatabase db(FServer.Database());
        std::vector<int> blocks;
        for (int string = 1; string <= Strings; ++string) {
            db.AddInput(site, {.Kind = TReportInputKind::StringVoltage, .StringNumber = string,
                               .Name = "String " + std::to_string(string)});
            for (int b = 1; b <= BlocksPerString; ++b) {
                const int block = (string - 1) * BlocksPerString + b;
                blocks.push_back(db.AddInput(site, {.Kind = TReportInputKind::MonoblockVoltage,
                                                    .StringNumber = string, .Monoblock = block,
                                                    .Name = "Block " + std::to_string(block)}));
            }
        }
        db.SetConnectionStrings(site);
        FPlottedInput = blocks.front();

        // Days ending yesterday, at midnight, as the server stores them.
        FFirstDay = TDateTime(std::floor(Now().Value) - Days);
        std::vector<TDailySummaryInput> inputs;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            inputs.push_back({blocks[i],
                              [](int day, int block) {
                                  return 13.2F + 0.01F * static_cast<float>((day + block) % 40);
                              },
                              static_cast<int>(i + 1)});
        ConnectDirectSql();
        const auto started = std::chrono::steady_clock::now();
        Check(SaveDailySummaries(inputs, FFirstDay, Days) == static_cast<long>(blocks.size()) * Days,
              "the summaries are not all stored");
        AddShippedIndexes({&TDeviceInputSummary::StaticClass()});
        std::fprintf(stderr, "trend summaries: %d rows stored and indexed in %.1f s\n",
                     static_cast<int>(blocks.size()) * Days,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        FServer.Daemon().Start();
    }

    TUnpolledSiteServer FServer;
    int FPlottedInput = 0;
    TDateTime FFirstDay{};
};

// The main connection to the trend data's server and the page on the
// benchmarks' system, its first block checked and the date range set to the
// 1,000 days, while a benchmark runs.
class TPageHere {
public:
    TPageHere() : FData(TTrendData::Get())
    {
        BenchApplication();
        ConnectMainRPCClient(GlobalCallSideOptions(TTrendData::Get().Daemon()));
        TCvR3300GuiMgr::Singleton().CheckLoaded();
        View = std::make_unique<TLongTermMemoryView>();
        View->resize(1400, 900);
        View->show();
        QCoreApplication::processEvents();
        View->SelectSiteIDFromList(FData.Site());
        View->SetID(FData.Site());
        View->MonoblockOptionsListMonoblocks();
        QListWidget &blocks = *View->ListboxMonoblockOptionsMonoblocks;
        if (blocks.count() != BlocksPerString)
            throw std::runtime_error("the page lists " + std::to_string(View->ComboMonoblockOptionsString->count()) +
                                     " strings, " + std::to_string(View->MeasurementTypeButtons().size()) +
                                     " types and " + std::to_string(blocks.count()) + " blocks");
        blocks.item(0)->setCheckState(Qt::Checked);
        View->DateSelect->SetFromDate(FData.FirstDay());
        View->DateSelect->SetToDate(FData.LastDay());
        View->ComboBoxMonoblockOptionsMeasurment->setCurrentIndex(1);
    }
    ~TPageHere()
    {
        View.reset();
        TCvR3300GuiMgr::FreeSingleton();
        DisconnectRPC();
    }
    TPageHere(const TPageHere &) = delete;
    TPageHere &operator=(const TPageHere &) = delete;

    TTrendChart &Chart() const { return View->Graph(1); }

    // The chart drawn and the table's visible rows painted, their texts asked.
    void DrawScreens(QImage &table) const
    {
        Chart().Chart->replot();
        Chart().Table->viewport()->render(&table);
        benchmark::DoNotOptimize(table.constBits());
    }

    const TTrendData &FData;
    std::unique_ptr<TLongTermMemoryView> View;
};

void BM_TrendViewAddToGraph1(benchmark::State &state)
{
    const TPageHere page;
    QImage table(1200, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        page.Chart().ClearGraph();
        state.ResumeTiming();
        page.View->ButtonAdd1Click();
        page.DrawScreens(table);
        state.PauseTiming();
        Check(page.Chart().Traces().Count() == 1 && page.Chart().Table->RootNodeCount() == Days,
              "the trace is not whole");
        state.ResumeTiming();
    }
    state.counters["points"] = Days;
    state.SetLabel("yardstick: BM_TrendSummariesQuery");
}
BENCHMARK(BM_TrendViewAddToGraph1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The yardstick: the server's query of the rows, in this process.
void BM_TrendSummariesQuery(benchmark::State &state)
{
    const TTrendData &data = TTrendData::Get();
    data.ConnectDirectSql();
    TIntegerList ids;
    ids.Add(data.PlottedInput());
    const TServerServices &services = BenchServices();
    TAltOODB alt(services);
    for (auto _ : state) {
        TDeviceInputSummarys rows;
        alt.GetDeviceInputsDataSummaries(ids, rows, data.FirstDay(), TDateTime(data.LastDay().Value + 1));
        Check(rows.Count() == Days, "rows missing");
    }
    state.counters["points"] = Days;
}
BENCHMARK(BM_TrendSummariesQuery)->UseRealTime()->Unit(benchmark::kMillisecond);

// The page's two calls of one trace through the stubs: the input, then its
// rows over the days (call, server handler, query and transfer); each
// call's share as the counters input_ms and summaries_ms.
void BM_TrendCalls(benchmark::State &state)
{
    const TPageHere page;
    const TTrendData &data = TTrendData::Get();
    TIntegerList ids;
    ids.Add(data.PlottedInput());
    double inputSeconds = 0, summariesSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TCvServerModule calls = ServerCalls();
        TDeviceInputs holder;
        Check(calls.GetDeviceInputByID(data.PlottedInput(), holder) != nullptr, "no input");
        const auto input = std::chrono::steady_clock::now();
        TDeviceInputSummarys rows;
        calls.GetDeviceInputSummariesByDateRange(ids, data.FirstDay(), TDateTime(data.LastDay().Value + 1), rows);
        Check(rows.Count() == Days, "rows missing");
        inputSeconds += std::chrono::duration<double>(input - start).count();
        summariesSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - input).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["input_ms"] = 1000 * inputSeconds / n;
    state.counters["summaries_ms"] = 1000 * summariesSeconds / n;
    state.SetLabel("yardstick: BM_TrendSummariesQuery");
}
BENCHMARK(BM_TrendCalls)->UseRealTime()->Unit(benchmark::kMillisecond);

// The reply's rows fetched once; the page's sort by InputTime and display
// conversion of the four values, timed on a fresh copy each time.
void BM_TrendSortAndConvert(benchmark::State &state)
{
    const TTrendData &data = TTrendData::Get();
    data.ConnectDirectSql();
    TIntegerList ids;
    ids.Add(data.PlottedInput());
    TDeviceInputSummarys fetched;
    const TServerServices &services = BenchServices();
    TAltOODB(services).GetDeviceInputsDataSummaries(ids, fetched, data.FirstDay(), TDateTime(data.LastDay().Value + 1));
    Check(fetched.Count() == Days, "rows missing");
    for (auto _ : state) {
        state.PauseTiming();
        TDeviceInputSummarys rows;
        for (const TDeviceInputSummary *source : fetched.Records()) {
            TDeviceInputSummary &row = *rows.Add();
            row.Assign(*source);
            row.EndUpdate();
        }
        state.ResumeTiming();
        rows.SetSortFields("InputTime");
        rows.SetSortAscending(true);
        rows.Sort();
        for (TDeviceInputSummary *row : rows.Records()) {
            row->SetMin(static_cast<float>(ConvertValue(1, row->GetMin())));
            row->SetMax(static_cast<float>(ConvertValue(1, row->GetMax())));
            row->SetAverage(static_cast<float>(ConvertValue(1, row->GetAverage())));
            row->SetInstantaneous(static_cast<float>(ConvertValue(1, row->GetInstantaneous())));
        }
        benchmark::DoNotOptimize(rows.Count());
    }
    state.counters["points"] = Days;
    state.SetLabel("yardstick: BM_TrendSummariesQuery");
}
BENCHMARK(BM_TrendSortAndConvert)->UseRealTime()->Unit(benchmark::kMillisecond);

// A loaded request made a trace of chart 1 and drawn, the chart replotted
// (chart_ms); the table rebuilt and its visible rows painted (table_ms).
void BM_TrendChartAndTable(benchmark::State &state)
{
    const TPageHere page;
    const TTrendData &data = TTrendData::Get();
    TSummarysContainer request;
    {
        TCvServerModule calls = ServerCalls();
        TDeviceInputs holder;
        const TDeviceInput *input = calls.GetDeviceInputByID(data.PlottedInput(), holder);
        Check(input != nullptr, "no input");
        std::unique_ptr<TItem> copy = input->ItemClass()->Create();
        copy->Assign(*input);
        request.DeviceInput.reset(static_cast<TDeviceInput *>(copy.release()));
        TIntegerList ids;
        ids.Add(data.PlottedInput());
        calls.GetDeviceInputSummariesByDateRange(ids, data.FirstDay(), TDateTime(data.LastDay().Value + 1),
                                                 *request.Summarys);
    }
    request.DeviceInputId = data.PlottedInput();
    request.StartDate = data.FirstDay();
    request.EndDate = data.LastDay();
    TTrendChart &chart = page.Chart();
    QImage table(1200, 600, QImage::Format_ARGB32_Premultiplied);
    double chartSeconds = 0, tableSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chart.ClearGraph();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        chart.AddTrace(request, TTrendKind::Average);
        chart.ApplyPoints();
        chart.ChooseAxisTitle();
        chart.Chart->replot();
        const auto drawn = std::chrono::steady_clock::now();
        chart.RebuildTable();
        chart.Table->viewport()->render(&table);
        benchmark::DoNotOptimize(table.constBits());
        const auto painted = std::chrono::steady_clock::now();
        chartSeconds += std::chrono::duration<double>(drawn - start).count();
        tableSeconds += std::chrono::duration<double>(painted - drawn).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["chart_ms"] = 1000 * chartSeconds / n;
    state.counters["table_ms"] = 1000 * tableSeconds / n;
    state.SetLabel("yardstick: BM_TrendSummariesQuery");
}
BENCHMARK(BM_TrendChartAndTable)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor of any call on the main connection: an open call answering one
// Boolean.
void BM_TrendOpenBooleanCall(benchmark::State &state)
{
    const TPageHere page;
    for (auto _ : state)
        benchmark::DoNotOptimize(ServerCalls().ServerIsLaptopEdition());
    state.SetLabel("yardstick: BM_TrendSummariesQuery");
}
BENCHMARK(BM_TrendOpenBooleanCall)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
