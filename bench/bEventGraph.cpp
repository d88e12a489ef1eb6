// The Graph by Event page's hot path on the offscreen platform: 24 traces
// of 7,200 readings each (two hours at one second), block voltages of one
// discharge.
//
// - "Add to Graph" from the replies: a fresh graph panel, AddTrace for each
//   reply (the trace's own copy of the readings, the points drawn), then
//   AfterPlotting (axis title, the table's columns and rows), the chart
//   replotted and the table's visible rows painted, their texts asked.
//   Yardstick: the same readings copied into the QCPGraphs of a bare chart
//   by setData, and that chart replotted.
// - One refresh of one trace on the full graph: its readings replaced
//   (SetDataDetails), its series redrawn, the chart replotted and the
//   visible table rows painted. Yardstick: one trace's readings copied into
//   a QCPGraph of a bare chart of 24 such series by setData, and that chart
//   replotted.

#include "bench/uBenchApplication.h"
#include "client/foundation/uClientClasses.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/views/uEventGraphPanel.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccess.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "server/engine/tests/StoredDeviceInput.h"

#include <QImage>
#include <QTabWidget>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int TraceCount = 24;
constexpr int ReadingCount = 7200;
constexpr double OneSecondDays = 1.0 / 86400.0;
const TDateTime EventStart = EncodeDateTime(2026, 3, 14, 9, 30, 0, 0);

// The server's replies: per block its input, the event's header and the
// readings, in time order.
struct TReplies {
    std::vector<std::unique_ptr<TDeviceInput>> Inputs;
    std::vector<std::unique_ptr<TDeviceInputDataHeader>> Headers;
    std::vector<std::unique_ptr<TDeviceInputDataDetails>> Readings;

    TReplies()
    {
        RegisterClientClasses();
        for (int block = 1; block <= TraceCount; ++block) {
            Inputs.push_back(DeviceInputRecord(1, 1, 1, block, 3, [&](TDeviceInput &input) {
                input.SetDeviceInputID(1000 + block);
                input.SetDeviceName("String 1");
            }));
            std::unique_ptr<TDeviceInputDataHeader> header = TDeviceInputDataHeader::Create();
            header->SetDeviceInputDataHeaderID(5000 + block);
            header->SetDeviceInputID(1000 + block);
            header->SetStartDate(EventStart);
            header->SetMode(HeaderModeDischarge);
            header->EndUpdate();
            Headers.push_back(std::move(header));
            auto readings = std::make_unique<TDeviceInputDataDetails>();
            for (int i = 0; i < ReadingCount; ++i) {
                auto *reading = static_cast<TDeviceInputDataDetail *>(readings->Add());
                reading->SetDeviceInputDataDetailID(block * ReadingCount + i);
                reading->SetRecordedTime(EventStart + i * OneSecondDays);
                reading->SetValue(static_cast<float>(2.25 - i * 0.00005 - block * 0.001));
                reading->EndUpdate();
            }
            Readings.push_back(std::move(readings));
        }
    }
};

const TReplies &Replies()
{
    static const TReplies replies;
    return replies;
}

std::unique_ptr<TEventGraphPanel> NewPanel()
{
    TEventGraphPanelOptions options;
    options.ColourDraw = DefaultColourDraw();
    options.SiteName = [](int) { return std::string("North"); };
    auto panel = std::make_unique<TEventGraphPanel>(std::move(options));
    panel->resize(1200, 800);
    panel->show();
    QCoreApplication::processEvents();
    return panel;
}

// The chart drawn and the table's visible rows painted, their texts asked.
void DrawScreens(TEventGraphPanel &panel, QImage &table)
{
    panel.Chart->replot();
    panel.Table->viewport()->render(&table);
    benchmark::DoNotOptimize(table.constBits());
}

void AddAll(TEventGraphPanel &panel)
{
    const TReplies &replies = Replies();
    for (int trace = 0; trace < TraceCount; ++trace)
        panel.AddTrace(*replies.Inputs[trace], *replies.Headers[trace], *replies.Readings[trace]);
    panel.AfterPlotting();
}

// One reply's readings as a series' data, by the plain route.
void SetSeriesData(QCPGraph &series, const TDeviceInputDataDetails &readings)
{
    QVector<double> keys;
    QVector<double> values;
    keys.reserve(readings.Count());
    values.reserve(readings.Count());
    for (const TDeviceInputDataDetail *reading : readings.Records()) {
        keys.push_back((reading->GetRecordedTime().Value - EventStart.Value) * 86400.0);
        values.push_back(reading->GetValue());
    }
    series.setData(keys, values, true);
}

void BM_EventGraphAddToGraph(benchmark::State &state)
{
    BenchApplication();
    Replies();
    QImage table(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TEventGraphPanel> panel = NewPanel();
        state.ResumeTiming();
        AddAll(*panel);
        DrawScreens(*panel, table);
        state.PauseTiming();
        if (panel->Traces().Count() != TraceCount || panel->Table->RootNodeCount() != ReadingCount ||
            panel->Table->ColumnCount() != 2 * TraceCount)
            throw std::runtime_error("the graph is not whole");
        panel.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = TraceCount * ReadingCount;
    state.SetLabel("yardstick: BM_EventGraphSetDataYardstick");
}
BENCHMARK(BM_EventGraphAddToGraph)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EventGraphSetDataYardstick(benchmark::State &state)
{
    BenchApplication();
    const TReplies &replies = Replies();
    for (auto _ : state) {
        state.PauseTiming();
        auto chart = std::make_unique<QCustomPlot>();
        chart->resize(1200, 600);
        state.ResumeTiming();
        for (int trace = 0; trace < TraceCount; ++trace)
            SetSeriesData(*chart->addGraph(), *replies.Readings[trace]);
        chart->rescaleAxes();
        chart->replot();
        state.PauseTiming();
        chart.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = TraceCount * ReadingCount;
}
BENCHMARK(BM_EventGraphSetDataYardstick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EventGraphRefreshOneTrace(benchmark::State &state)
{
    BenchApplication();
    const TReplies &replies = Replies();
    std::unique_ptr<TEventGraphPanel> panel = NewPanel();
    QImage table(1200, 800, QImage::Format_ARGB32_Premultiplied);
    AddAll(*panel);
    DrawScreens(*panel, table);
    TGraphDetailRef &refreshed = *panel->Traces().GetItem(TraceCount / 2);
    const int before = panel->RedrawCount();
    for (auto _ : state) {
        refreshed.SetDataDetails(*replies.Readings[TraceCount / 2]);
        DrawScreens(*panel, table);
    }
    if (panel->RedrawCount() - before != static_cast<int>(state.iterations()))
        throw std::runtime_error("a refresh redrew other traces");
    state.counters["points"] = ReadingCount;
    state.SetLabel("yardstick: BM_EventGraphRefreshYardstick");
}
BENCHMARK(BM_EventGraphRefreshOneTrace)->Unit(benchmark::kMillisecond);

void BM_EventGraphRefreshYardstick(benchmark::State &state)
{
    BenchApplication();
    const TReplies &replies = Replies();
    QCustomPlot chart;
    chart.resize(1200, 600);
    for (int trace = 0; trace < TraceCount; ++trace)
        SetSeriesData(*chart.addGraph(), *replies.Readings[trace]);
    chart.rescaleAxes();
    chart.replot();
    for (auto _ : state) {
        SetSeriesData(*chart.graph(TraceCount / 2), *replies.Readings[TraceCount / 2]);
        chart.replot();
    }
    state.counters["points"] = ReadingCount;
}
BENCHMARK(BM_EventGraphRefreshYardstick)->Unit(benchmark::kMillisecond);

} // namespace
