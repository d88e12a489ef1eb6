/*
 * Gives a QCustomPlot the reports' line-chart look and hands out line colours. FormatLineGraph
 * styles axes, title and legend and puts the legend in a row of its own at the bottom;
 * positionLegend, called later, moves it to a column at the right. Both first take the legend out
 * of its layout and close the gap, so repeated calls do not pile up empty cells. The colour
 * position is the one state shared between calls.
 */
#include "reports/uReportTheme.h"

#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"

#include "KroShare/uKroExceptions.h"

#include <qcustomplot.h>

#include <array>
#include <atomic>

using namespace kroshare;

namespace reports {

namespace {

constexpr QColor AxisLineColor{91, 91, 91};
constexpr QColor GridColor{210, 210, 210};
constexpr QColor LegendColor{248, 248, 248};
constexpr int LeftAxisLabelsSize = 40;
constexpr int LeftMargin = 8;
constexpr int TopMargin = 30;
constexpr int LegendWidth = 96;
constexpr int LegendTop = 30;

constexpr std::array<QColor, 10> LineColors{{
    {32, 32, 32},
    {129, 144, 154},
    {165, 216, 221},
    {0, 145, 213},
    {179, 193, 0},
    {211, 45, 65},
    {106, 177, 135},
    {219, 174, 88},
    {218, 218, 218},
    {72, 138, 153},
}};

// Index of the colour to hand out next, kept within 0 to 9.
std::atomic<unsigned> NextColor{0};

void RequireChart(const QCustomPlot *chart, const char *operation)
{
    if (!chart)
        throw EAssertionFailed(std::string(operation) + ": no chart");
}

// Takes the legend out of whichever layout holds it (the plot's inset at
// first) and drops the grid rows and columns left empty.
void TakeLegend(QCustomPlot &chart)
{
    if (QCPLayout *owner = chart.legend->layout())
        owner->take(chart.legend);
    // Without this, a legend moved from the bottom row would leave that row behind, and rowCount
    // would still count it.
    chart.plotLayout()->simplify();
}

int RowOfPlot(QCustomPlot &chart)
{
    QCPLayoutGrid *layout = chart.plotLayout();
    for (int row = 0; row < layout->rowCount(); ++row)
        for (int column = 0; column < layout->columnCount(); ++column)
            if (layout->element(row, column) == chart.axisRect())
                return row;
    return 0;
}

} // namespace

void FormatLineGraph(QCustomPlot *chart)
{
    RequireChart(chart, "FormatLineGraph");
    chart->setLocale(QLocale::c());
    chart->axisRect()->setMinimumMargins(QMargins(LeftMargin, TopMargin, 0, 0));
    chart->xAxis2->setVisible(false);
    chart->yAxis2->setVisible(false);

    QCPAxis *left = chart->yAxis;
    // No line is drawn for the left axis itself; its ticks take the grid's colour.
    left->setBasePen(QPen(QBrush(AxisLineColor), 1, Qt::NoPen));
    left->grid()->setPen(QPen(GridColor, 1));
    left->setTickPen(QPen(GridColor));
    left->setSubTickPen(QPen(GridColor));
    left->setTickLabelColor(ReportTextColor);
    left->setLabelColor(ReportTextColor);
    chart->setProperty("leftAxisLabelsSize", LeftAxisLabelsSize);

    QCPAxis *bottom = chart->xAxis;
    bottom->grid()->setPen(QPen(GridColor));
    bottom->setBasePen(QPen(AxisLineColor, 1));
    bottom->setTickLabelColor(ReportTextColor);
    bottom->setLabelColor(ReportTextColor);

    QCPTextElement *title = ChartTitle(chart);
    QFont titleFont = title->font();
    titleFont.setPointSize(11);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setTextColor(ReportTextColor);
    title->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);

    QCPLegend *legend = chart->legend;
    legend->setTextColor(ReportTextColor);
    legend->setBorderPen(QPen(Qt::white));
    legend->setBrush(LegendColor);
    chart->setProperty("legendShadowColor", QColor(Qt::white));
    TakeLegend(*chart);
    QCPLayoutGrid *layout = chart->plotLayout();
    const int row = layout->rowCount();
    layout->addElement(row, 0, legend);
    // A tiny stretch factor leaves nearly all spare height to the plot's row.
    layout->setRowStretchFactor(row, 0.001);
}

QColor getNextColor()
{
    // The caller keeps the value it replaced, so two threads calling at once take successive
    // positions; a failed exchange reloads current and tries again. From 9 the next is (9 + 1) %
    // 10 = 0.
    unsigned current = NextColor.load();
    while (!NextColor.compare_exchange_weak(current, (current + 1) % LineColors.size())) {
    }
    return ReadableOnWhite(LineColors[current]);
}

void positionLegend(QCustomPlot *chart)
{
    RequireChart(chart, "positionLegend");
    TakeLegend(*chart);
    QCPLayoutGrid *layout = chart->plotLayout();
    const int column = layout->columnCount();
    // The plot's row is looked up because other elements, such as a title, may sit above it.
    layout->addElement(RowOfPlot(*chart), column, chart->legend);
    // Equal minimum and maximum fix the width; the height stays free.
    chart->legend->setMinimumSize(LegendWidth, 0);
    chart->legend->setMaximumSize(LegendWidth, QWIDGETSIZE_MAX);
    chart->legend->setMargins(QMargins(0, LegendTop, 0, 0));
    layout->setColumnStretchFactor(column, 0.001);
}

} // namespace reports
