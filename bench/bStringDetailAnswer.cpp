// One monoblock answer of the detailed string status page on the offscreen
// platform, for a string of 240 blocks with six monoblock types (block
// voltage, temperature, ohmic value, ohmic rise, baseline, ripple): what
// the page does with each answer of its 2 s refresh — the readings merged
// into the cache, the four charts drawn, the statistics panels and the
// block counts updated, the ohmic status looked up and the table's visible
// rows repainted. The page's displays are driven directly, as its OnData
// drives them. Yardstick: the same answer copied (as the job hands it on)
// and merged into a bare readings cache.

#include "bench/uBenchApplication.h"
#include "client/foundation/uClientClasses.h"
#include "client/reporting/uStringDetailCharts.h"
#include "client/reporting/uStringDetailPanels.h"
#include "client/reporting/uStringDetailState.h"
#include "client/reporting/uStringDetailTableView.h"
#include "model/rules/uDataPointWithLimitBroker.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace model;

namespace {

constexpr int R3300 = 1;
constexpr int StringNumber = 1;
constexpr int Blocks = 240;
constexpr int MonoblockTypes[] = {1, 7, 5, 13, 12, 9};

// The string's supported types and one monoblocks answer: every block with
// a reading of each type, limits set, one block in ten in warning and one
// in twenty-five in alarm.
struct TAnswer {
    TSupportedMeasurementTypes Types;
    TDataPointWithLimits Readings;

    TAnswer()
    {
        RegisterClientClasses();
        for (const int type : MonoblockTypes) {
            TSupportedMeasurementType &supported = *Types.Add();
            supported.SetDeviceType(type);
            supported.SetDeviceLevel(3);
            supported.SetDeviceString(StringNumber);
            supported.SetDeviceCount(Blocks);
            supported.SetDescription("Type " + std::to_string(type));
            supported.SetIsGraphable(true);
            supported.SetDoesEventDownload(true);
            supported.SetDoesTrendDownload(true);
            supported.EndUpdate();
            for (int block = 1; block <= Blocks; ++block) {
                TDataPointWithLimit &reading = *Readings.Add();
                reading.SetMeasurementType(type);
                reading.SetR3300ID(R3300);
                reading.SetStringNumber(StringNumber);
                reading.SetMonoblockNumber(block);
                reading.SetDeviceInputId(type * 1000 + block);
                reading.SetValue(10.0 + type + block * 0.01);
                reading.SetLowLimit(10.0 + type);
                reading.SetHighLimit(13.0 + type);
                reading.SetLowWarning(10.5 + type);
                reading.SetHighWarning(12.5 + type);
                reading.SetInWarning(block % 10 == 0);
                reading.SetInAlarm(block % 25 == 0);
                reading.SetIsProcessing(type == 5 && block == 7);
                reading.SetLimitsStringState(2);
                reading.EndUpdate();
            }
        }
    }
};

const TAnswer &Answer()
{
    static const TAnswer answer;
    return answer;
}

// The page's displays of the string, in a window of the page's size.
struct TDisplays {
    TStringDetailState State{DetailedWindowVariant()};
    QWidget Window;
    QScrollArea *ChartBox;
    std::unique_ptr<TStringDetailPanels> Panels;
    std::unique_ptr<TStringDetailCharts> Charts;
    TStringDetailTable *Table;

    TDisplays()
    {
        State.R3300ID = R3300;
        State.MonitorType = 1;
        State.StringNumber = StringNumber;
        State.StringState = 2;
        State.MeasurementTypes.Assign(Answer().Types);
        auto *column = new QVBoxLayout(&Window);
        Panels = std::make_unique<TStringDetailPanels>(State, &Window);
        column->addWidget(Panels->StatisticsArea);
        ChartBox = new QScrollArea(&Window);
        column->addWidget(ChartBox, 1);
        Charts = std::make_unique<TStringDetailCharts>(State, *ChartBox);
        Table = new TStringDetailTable(State, &Window);
        column->addWidget(Table, 1);
        Window.resize(1200, 1400);
        Window.show();
        QCoreApplication::processEvents();
        Panels->SetupStatisticsPanels();
        Panels->SetupStringStats();
        Charts->SetupCharts();
        Table->SetupTableColumns();
        TIntegerList strings;
        strings.Add(StringNumber);
        TIntegerList range;
        range.Add(1);
        range.Add(Blocks);
        Table->Model().SetupTableRows(strings, range);
        QCoreApplication::processEvents();
        if (Charts->Charts().size() != 4 || Table->model()->rowCount() != Blocks)
            throw std::runtime_error("the displays are not whole");
    }

    // What the page does with a monoblocks answer.
    void OnData(const TDataPointWithLimits &answer, QImage &screen)
    {
        TDataPointWithLimits readings;
        readings.Assign(answer);
        State.PointBroker.UpdateData(readings);
        Charts->UpdateCharts();
        Panels->UpdateStatisticsPanels();
        Panels->UpdateAlarmCount();
        TDataPointWithLimits measuring;
        State.PointBroker.GetProcessingPoints(R3300, StringNumber, 5, measuring);
        benchmark::DoNotOptimize(measuring.Count());
        Table->ReadingsChanged();
        for (QCustomPlot *chart : Charts->Charts())
            chart->replot();
        Table->viewport()->render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
};

void BM_StringDetailAnswer(benchmark::State &state)
{
    BenchApplication();
    const TAnswer &answer = Answer();
    TDisplays displays;
    QImage screen(1200, 700, QImage::Format_ARGB32_Premultiplied);
    // The first answer fills the cache; the page's later ones update it.
    displays.OnData(answer.Readings, screen);
    for (auto _ : state)
        displays.OnData(answer.Readings, screen);
    state.counters["readings"] = static_cast<double>(answer.Readings.Count());
    state.SetLabel("yardstick: BM_StringDetailAnswerMergeYardstick");
}
BENCHMARK(BM_StringDetailAnswer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_StringDetailAnswerMergeYardstick(benchmark::State &state)
{
    BenchApplication();
    const TAnswer &answer = Answer();
    TDataPointWithLimitBroker cache;
    cache.UpdateData(answer.Readings);
    for (auto _ : state) {
        TDataPointWithLimits readings;
        readings.Assign(answer.Readings);
        cache.UpdateData(readings);
        benchmark::DoNotOptimize(cache.GetDataPointByKey(1));
    }
}
BENCHMARK(BM_StringDetailAnswerMergeYardstick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
