/*
 * Sizes chart axes from the plotted values and adjusts a QCustomPlot's title, legend and tick
 * labels. Automatic scaling scans the plottables for their extremes and hands these to the axis
 * sizing, which adds a margin and rounds. Sizing leaves a dynamic property on the axis; the
 * emptiness test reads it and clearing removes it, so the state lives in the chart itself.
 */
#include "reports/uChartUtils.h"

#include "KroShare/uKroExceptions.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

using namespace kroshare;

namespace reports {

namespace {

// Marks an axis that SetChartAxis has sized.
constexpr char SizedProperty[] = "reportsAxisSized";
// The range of a new QCustomPlot axis.
const QCPRange FreshRange(0, 5);
// Names the title element among the chart's layout elements.
constexpr char TitleName[] = "reportsChartTitle";

void RequireAxis(const QCPAxis *axis, const char *operation)
{
    if (!axis)
        throw EAssertionFailed(std::string(operation) + ": no chart axis");
}

void RequireChart(const QCustomPlot *chart, const char *operation)
{
    if (!chart)
        throw EAssertionFailed(std::string(operation) + ": no chart");
}

// To one decimal, halves to the even neighbour.
double RoundToTenth(double value)
{
    // nearbyint follows the thread's current rounding mode, so the mode is set here and restored
    // afterwards. With it 0.25 becomes 2.5, then 2, and returns 0.2.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value * 10.0) / 10.0;
    std::fesetround(saved);
    return rounded;
}

// Calls visit(value) for every point of every series with points.
template <typename TVisit>
void ForEachValue(QCustomPlot &chart, TVisit visit)
{
    for (int i = 0; i < chart.plottableCount(); ++i) {
        // A plottable without one-dimensional data returns null here and is skipped. Plottables on
        // either value axis count.
        QCPPlottableInterface1D *data = chart.plottable(i)->interface1D();
        if (!data)
            continue;
        for (int j = 0; j < data->dataCount(); ++j) {
            const double value = data->dataMainValue(j);
            if (!std::isnan(value))
                visit(value);
        }
    }
}

} // namespace

void SetChartAxis(QCPAxis *axis, bool force, double dataMin, double dataMax)
{
    RequireAxis(axis, "SetChartAxis");
    // For data from 12.0 to 14.2 the margin is 0.355: the top goes 14.555, 14.6, 14.7 and the
    // bottom 11.645, 11.6.
    const double margin = std::max(0.025 * (dataMax >= 0 ? dataMax : dataMin), 0.25);
    const double newMax = RoundToTenth(dataMax + margin) + 0.1;
    const double newMin = RoundToTenth(dataMin - margin);
    double lower = newMin;
    double upper = newMax;
    if (!IsChartAxisEmpty(axis)) {
        const QCPRange current = axis->range();
        // Reaching the current end is enough to replace it, so data that touches the edge gets a
        // fresh margin.
        upper = (dataMax >= current.upper || force) ? newMax : current.upper;
        lower = (dataMin <= current.lower || force) ? newMin : current.lower;
    }
    axis->setRange(lower, upper);
    axis->setProperty(SizedProperty, true);
}

void ClearChartAxis(QCPAxis *axis)
{
    RequireAxis(axis, "ClearChartAxis");
    axis->setRange(FreshRange);
    // An invalid QVariant removes a dynamic property, so the axis counts as unsized again.
    axis->setProperty(SizedProperty, QVariant());
}

bool IsChartAxisEmpty(const QCPAxis *axis)
{
    RequireAxis(axis, "IsChartAxisEmpty");
    // The property settles the case where sizing happens to give exactly 0 to 5: such an axis is
    // not empty.
    return !axis->property(SizedProperty).toBool() && axis->range() == FreshRange;
}

double FindMinOnChart(QCustomPlot *chart)
{
    RequireChart(chart, "FindMinOnChart");
    bool any = false;
    double result = std::numeric_limits<double>::infinity();
    ForEachValue(*chart, [&](double value) {
        any = true;
        result = std::min(result, value);
    });
    // The flag, not the infinity, tells that there was no value; an infinite axis end could not be
    // drawn.
    return any ? result : -1;
}

double FindMaxOnChart(QCustomPlot *chart)
{
    RequireChart(chart, "FindMaxOnChart");
    bool any = false;
    double result = -std::numeric_limits<double>::infinity();
    ForEachValue(*chart, [&](double value) {
        any = true;
        result = std::max(result, value);
    });
    return any ? result : 1;
}

void AutoScaleYAxis(QCustomPlot *chart)
{
    RequireChart(chart, "AutoScaleYAxis");
    // A chart without values gets -1 and 1, which the margin and the rounding to even turn into
    // -1.2 to 1.3.
    SetChartAxis(chart->yAxis, true, FindMinOnChart(chart), FindMaxOnChart(chart));
}

QCPTextElement *ChartTitle(QCustomPlot *chart)
{
    RequireChart(chart, "ChartTitle");
    QCPLayoutGrid *layout = chart->plotLayout();
    for (int i = 0; i < layout->elementCount(); ++i)
        if (auto *title = qobject_cast<QCPTextElement *>(layout->elementAt(i));
            title && title->objectName() == TitleName)
            return title;
    // The new row moves the existing elements down by one, so row numbers taken before the first
    // call no longer fit. The object name lets later calls find this element instead of inserting
    // another row.
    layout->insertRow(0);
    auto *title = new QCPTextElement(chart);
    title->setObjectName(TitleName);
    layout->addElement(0, 0, title);
    return title;
}

void LetTicksThinOut(QCPAxis &axis)
{
    if (auto fixed = axis.ticker().dynamicCast<QCPAxisTickerFixed>())
        fixed->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
}

void TakeOutHiddenLegend(QCustomPlot &chart)
{
    if (chart.legend->visible())
        return;
    // take releases the legend from its layout without deleting it. Its layout is null afterwards,
    // so a second call skips this step.
    if (QCPLayout *owner = chart.legend->layout())
        owner->take(chart.legend);
    // Removes rows and columns left empty, which would otherwise still take up spacing.
    chart.plotLayout()->simplify();
}

} // namespace reports
