#include "reports/uChartFit.h"
#include "reports/uChartUtils.h"
#include "reports/uReportLayout.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportTheme.h"

#include "qtplatform/tests/QtTestApplication.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace reports;

// A report line chart: a title, axis titles, one line per string with its
// name in the legend under the plot, values on fixed steps.
void MakeLineChart(QCustomPlot &chart, int strings, int blocks, double step)
{
    FormatLineGraph(&chart);
    ChartTitle(&chart)->setText("Float Voltage");
    chart.xAxis->setLabel("Block");
    chart.yAxis->setLabel("Voltage (V)");
    for (int s = 0; s < strings; ++s) {
        QCPGraph *graph = chart.addGraph();
        graph->setName(QString("String %1 Voltage").arg(s + 1));
        for (int b = 0; b < blocks; ++b)
            graph->addData(b + 1, 12 + 0.01 * ((b * 7 + s * 3) % 50));
    }
    chart.legend->setVisible(true);
    chart.xAxis->setRange(0, blocks + 1);
    chart.yAxis->setRange(0, 15);
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(step);
    chart.yAxis->setTicker(ticker);
}

struct TFitCase {
    int Strings;
    int Blocks;
    double BandHeight;
    double Step;
    bool InFreeBand = false; // a chart item of a free band, not a chart block
};

std::string Describe(const TFitCase &c)
{
    return std::to_string(c.Strings) + " strings, " + std::to_string(c.Blocks) + " blocks, band " +
           std::to_string(int(c.BandHeight)) + " px, step " + std::to_string(c.Step) +
           (c.InFreeBand ? " in a free band" : "");
}

// Whatever the chart holds, once printed in its band the plot keeps its
// least height and no two of its value-axis labels overlap.
TEST(ChartFit, APrintedChartKeepsItsPlotHeightAndItsTickLabelsApart)
{
    const TFitCase cases[] = {
        {1, 1, 250, 2.5},   {1, 40, 250, 2.5},  {1, 240, 250, 2.5},  {1, 240, 160, 0.5},
        {32, 1, 260, 2.5},  {32, 40, 260, 0.5}, {32, 240, 260, 0.5}, {32, 240, 400, 0.25},
        {1, 240, 160, 0.5, true},  {32, 40, 260, 0.5, true},
    };
    for (const TFitCase &c : cases) {
        SCOPED_TRACE(Describe(c));
        QCustomPlot chart;
        MakeLineChart(chart, c.Strings, c.Blocks, c.Step);
        TReportDocument document;
        if (c.InFreeBand)
            document.Body.AddFreeBand(c.BandHeight)
                .Template.Items.push_back(
                    {.Kind = TFreeItemKind::Chart, .Rect = {0, 0, 700, c.BandHeight}, .Chart = &chart});
        else
            document.Body.AddChart(chart, {700, c.BandHeight});
        const TPaginatedReport report = Paginate(document);
        ASSERT_FALSE(report.Pages.empty());

        const std::vector<TPlotGeometry> plots = PlotGeometry(chart);
        ASSERT_EQ(plots.size(), 1u);
        const TPlotGeometry &plot = plots.front();
        EXPECT_GE(plot.Plot.height(), MinPlotHeight);
        EXPECT_GE(plot.TickLabels.size(), 2u);
        int overlapping = 0;
        for (size_t i = 0; i < plot.TickLabels.size(); ++i)
            for (size_t j = i + 1; j < plot.TickLabels.size(); ++j)
                overlapping += plot.TickLabels[i].intersects(plot.TickLabels[j]);
        EXPECT_EQ(overlapping, 0) << "pairs of tick labels that overlap";
    }
}

// The names of 32 strings in a legend under the plot share its rows: the
// chart grows by a few rows, not by one row a name.
TEST(ChartFit, ALongLegendSpreadsOverTheWidth)
{
    QCustomPlot chart;
    MakeLineChart(chart, 32, 240, 2.5);
    TReportDocument document;
    document.Body.AddChart(chart, {700, 260});
    const TPaginatedReport report = Paginate(document);
    double height = 0;
    for (const TPageItem &item : report.Pages.at(0).Items)
        if (item.Kind == TPageItemKind::Chart)
            height = item.Rect.height();
    EXPECT_GE(height, 260);
    EXPECT_LT(height, 400);
}

// A chart with room keeps the steps its report chose.
TEST(ChartFit, AChartWithRoomKeepsItsSteps)
{
    QCustomPlot chart;
    MakeLineChart(chart, 1, 40, 2.5);
    FitChartToBand(chart, {700, 500});
    EXPECT_EQ(PlotGeometry(chart).front().TickLabels.size(), 7u); // 0, 2.5 ... 15
}

// A chart is fitted again as its band grows: what a lower fit thinned out
// comes back, on the value axis and on a bottom axis of named ticks alike.
TEST(ChartFit, AChartFittedLowAndThenHigherGetsItsTicksBack)
{
    QCustomPlot chart;
    MakeLineChart(chart, 1, 40, 2.5);
    auto names = QSharedPointer<QCPAxisTickerText>::create();
    for (int b = 1; b <= 40; ++b)
        names->addTick(b, QString("Block %1").arg(b));
    chart.xAxis->setTicker(names);
    FitChartToBand(chart, {700, 500});
    const TPlotGeometry roomy = PlotGeometry(chart).front();
    ASSERT_EQ(roomy.TickLabels.size(), 7u); // 0, 2.5 ... 15
    FitChartToBand(chart, {300, 120});
    EXPECT_LT(PlotGeometry(chart).front().TickLabels.size(), 7u);
    EXPECT_LT(PlotGeometry(chart).front().BottomTickLabels.size(), roomy.BottomTickLabels.size());
    FitChartToBand(chart, {700, 500});
    EXPECT_EQ(PlotGeometry(chart).front().TickLabels.size(), 7u);
    EXPECT_EQ(PlotGeometry(chart).front().BottomTickLabels.size(), roomy.BottomTickLabels.size());
}

} // namespace
