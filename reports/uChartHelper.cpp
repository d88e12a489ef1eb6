/*
 * Draws measurement records as bars, and sampled device data as lines, on a QCustomPlot that the
 * caller supplies. A run clears the chart's old plottables, creates new series, formats axes,
 * legend and title, fills the series and then sets the value axis ranges. That order matters:
 * formatting needs the series to exist, and automatic scaling uses the smallest and largest values
 * collected while filling. The bar helper also keeps its chart and series between runs, so that an
 * event filter on the chart can recolour the bar under the pointer.
 */
#include "reports/uChartHelper.h"

#include "KroShare/uItems.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace kroshare;
using namespace model;

namespace reports {

namespace {

// Stands for "no value" in two ways: a bar with this value is neither drawn nor hit, and a graph
// point with it makes QCustomPlot break the line there.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// A height counts as outside a level only when it passes it by more than this.
constexpr double LimitTolerance = 0.0001;
// In key units, so bars whose keys are one apart leave a gap of 0.3 between them.
constexpr double BarWidth = 0.7;
constexpr int LeftAxisLabelsSize = 42;
constexpr QColor GridColor{227, 227, 227};
constexpr QColor BottomAxisColor{142, 142, 142};
constexpr QColor BarPenColor{95, 165, 3};

// The colours of the first series' bars by class and shade, each normal and
// selected.
enum TBarClass { bcOutsideLimits = 0, bcOutsideWarnings = 1, bcWithinLimits = 2, bcNoLimits = 3 };
struct TShadeColors {
    QColor First, Second, FirstSelected, SecondSelected;
};
// Indexed by TBarClass, so the rows must stay in the order of its values.
constexpr TShadeColors BarColors[4] = {
    {{233, 75, 59}, {255, 158, 145}, {255, 119, 101}, {255, 111, 89}},
    {{255, 182, 28}, {0, 183, 28}, {255, 182, 28}, {213, 143, 0}},
    {{35, 174, 84}, {168, 237, 75}, {167, 237, 75}, {119, 193, 19}},
    {{35, 189, 197}, {60, 213, 221}, {59, 213, 221}, {32, 173, 181}},
};
// The second series is coloured by whether its record has any level at all, not by whether the bar
// passes one.
constexpr QColor Bar2WithLimits{91, 161, 0};
constexpr QColor Bar2Plain{0, 153, 161};
constexpr QColor Bar2PlainSelected{24, 177, 185};
constexpr QColor Bar2Stacked{211, 211, 211};

void RequireChart(const QCustomPlot *chart, const char *operation)
{
    if (!chart)
        throw EAssertionFailed(std::string(operation) + ": no chart");
}

// Fifteen significant digits hide the rounding noise of a double and drop trailing zeros: 0.1 +
// 0.2 gives "0.3" and 12.0 gives "12".
QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

double FieldValue(const TItem &record, const std::string &field)
{
    return record.GetFieldByName(field).AsDouble();
}

// A level field of the record: NaN when the record has no such field.
double LevelOf(const TItem &record, bool used, const std::string &field)
{
    // A level that is switched off also comes back as NaN, so it neither colours a bar nor puts a
    // point on a limit line.
    if (!used || !record.ItemClass()->FieldExists(field))
        return NaN;
    return FieldValue(record, field);
}

// A level can be absent as NaN or hold a value that IsMeasValid refuses; the callers treat both as
// no level.
bool IsReal(double value)
{
    return !std::isnan(value) && IsMeasValid(value);
}

// A real level negated when asked; special codes stay as they are.
double Inverted(double level, bool invert)
{
    // With invert set, a level of 5 becomes -5, while NaN is passed on as NaN.
    return invert && IsReal(level) ? -level : level;
}

// Moves the legend into the plot layout beside the axis rect, on the side
// asked for.
void PlaceLegend(QCustomPlot &chart, std::int32_t position)
{
    // The legend can sit in one layout at a time, so it is taken out of the old one first. When
    // that was this grid, an empty cell stays behind.
    if (QCPLayout *owner = chart.legend->layout())
        owner->take(chart.legend);
    QCPLayoutGrid *layout = chart.plotLayout();
    // Drops the row or column that the legend may have left empty, or each run would add another
    // one. The search for the axis rect has to come after this, because removing rows and columns
    // shifts the indexes.
    layout->simplify();
    int row = 0;
    int column = 0;
    for (int r = 0; r < layout->rowCount(); ++r)
        for (int c = 0; c < layout->columnCount(); ++c)
            if (layout->element(r, c) == chart.axisRect()) {
                row = r;
                column = c;
            }
    switch (position) {
    case laTop:
        // The new row takes the axis rect's index and pushes the plot down by one, so the cell at
        // the found row and column is free for the legend.
        layout->insertRow(row);
        layout->addElement(row, column, chart.legend);
        // A stretch factor close to zero leaves the spare space to the plot, and the legend's row
        // gets little more than its own minimum size. The other sides do the same.
        layout->setRowStretchFactor(row, 0.001);
        break;
    case laLeft:
        layout->insertColumn(column);
        layout->addElement(row, column, chart.legend);
        layout->setColumnStretchFactor(column, 0.001);
        break;
    case laRight:
        // Inserting after the axis rect leaves its own index unchanged, so here the legend goes to
        // the next one. The default case below does this with rows, and takes any position other
        // than top, left and right.
        layout->insertColumn(column + 1);
        layout->addElement(row, column + 1, chart.legend);
        layout->setColumnStretchFactor(column + 1, 0.001);
        break;
    default:
        layout->insertRow(row + 1);
        layout->addElement(row + 1, column, chart.legend);
        layout->setRowStretchFactor(row + 1, 0.001);
        break;
    }
}

// A fixed tick step, or QCustomPlot's own choice for a step of 0 or less.
void SetDesiredIncrement(QCPAxis &axis, double increment)
{
    if (increment > 0) {
        // A new ticker is created on each call rather than the old one changed. FitChartToBand
        // relies on this: a ticker it does not know is taken as the chart's new choice, replacing
        // the ticks it had remembered.
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setTickStep(increment);
        axis.setTicker(ticker);
    } else {
        axis.setTicker(QSharedPointer<QCPAxisTicker>::create());
    }
}

void SetTitle(QCustomPlot &chart, const TChartHelperSettings &settings)
{
    QCPTextElement *title = ChartTitle(&chart);
    title->setText(QString::fromStdString(settings.GetTitle()));
    title->setVisible(settings.GetTitleVisible());
}

// The graph registers itself with the chart of its axes, which then owns it, so the returned
// pointer must not be deleted by the caller. It goes away with the next clearPlottables.
QCPGraph *NewLineSeries(QCustomPlot &chart, QCPAxis *valueAxis = nullptr)
{
    auto *series = new QCPGraph(chart.xAxis, valueAxis ? valueAxis : chart.yAxis);
    series->setLineStyle(QCPGraph::lsLine);
    return series;
}

void Activate(QCPGraph *series, const char *title, int width, const QColor &color)
{
    // A missing series is normal here: DoExecute creates lines just for the levels that are
    // switched on.
    if (!series)
        return;
    series->setVisible(true);
    series->setName(title);
    series->setPen(QPen(color, width));
}

} // namespace

// ---- TChartBars ----

TChartBars::TChartBars(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPBars(keyAxis, valueAxis)
{
}

// A bar is stored twice. FBars keeps the order of adding and the bar's own colour, for drawing and
// hit tests; the QCPBars data, sorted by key, serves rescaling and the stacking of another series
// on top.
void TChartBars::AddBar(double key, double value, const QString &label, const QColor &color)
{
    FBars.push_back({key, value, label, color});
    addData(key, value);
}

void TChartBars::AddEmptyBar(double key, const QString &label)
{
    // No point goes into the QCPBars data, so an empty bar has no part in rescaling. Its place in
    // FBars is still needed, because the fill methods and the hover code use one index for both
    // the record and its bar.
    FBars.push_back({key, NaN, label, QColor()});
}

void TChartBars::SetBarColor(int index, const QColor &color)
{
    // The checked access throws for an index outside the list; a negative one becomes a huge
    // unsigned number and throws as well.
    FBars.at(static_cast<std::size_t>(index)).Color = color;
}

// Gives the index in order of adding, or -1 when no bar is hit or an axis is gone. Where bars
// overlap, the one added first wins.
int TChartBars::BarAt(const QPointF &pixel) const
{
    if (!keyAxis() || !valueAxis())
        return -1;
    for (std::size_t i = 0; i < FBars.size(); ++i)
        if (!std::isnan(FBars[i].Value) && getBarRect(FBars[i].Key, FBars[i].Value).contains(pixel))
            return static_cast<int>(i);
    return -1;
}

// Replaces the drawing of QCPBars, which has one brush for the whole series, by one brush per bar.
// The rectangles still come from getBarRect, so grouping and stacking offsets apply here just as
// they do in BarAt.
void TChartBars::draw(QCPPainter *painter)
{
    if (!keyAxis() || !valueAxis())
        return;
    applyDefaultAntialiasingHint(painter);
    painter->setPen(pen());
    for (const TBar &bar : FBars) {
        if (std::isnan(bar.Value))
            continue;
        painter->setBrush(bar.Color);
        painter->drawPolygon(getBarRect(bar.Key, bar.Value));
    }
}

double ChartTimeKey(TDateTime time)
{
    constexpr double UnixEpochDays = 25569.0;
    // QCustomPlot's date axis counts seconds from the start of 1970, while TDateTime counts days.
    // A value of 25569.5 gives 43200, noon on 1 January 1970. No time zone is applied, which is
    // why SetTimeFormat sets its ticker to UTC.
    return (time.Value - UnixEpochDays) * 86400.0;
}

// ---- TBarChartHelper ----

// Hands the chart's mouse moves and its leaving to the helper.
class TBarChartHelper::THover : public QObject {
public:
    explicit THover(TBarChartHelper &helper) : FHelper(helper) {}

    // Watches one chart at a time.
    void Watch(QObject &chart)
    {
        // Without this, a chart drawn earlier would go on sending its events through this filter.
        if (FWatched && FWatched != &chart)
            FWatched->removeEventFilter(this);
        FWatched = &chart;
        // Removing the filter before installing it keeps it on the chart once, so a repeated run
        // on the same chart does not report a mouse move twice.
        chart.removeEventFilter(this);
        chart.installEventFilter(this);
    }

protected:
    // Compared as a plain object: a chart being destroyed still sends events
    // when it is no longer a chart.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != FWatched)
            return false;
        // Moves without a pressed button arrive just while the chart has mouse tracking on, which
        // SetHovering takes care of.
        if (event->type() == QEvent::MouseMove)
            FHelper.MouseMoved(static_cast<QMouseEvent *>(event)->position());
        else if (event->type() == QEvent::Leave)
            FHelper.OnMouseLeave();
        // Returning false lets the chart handle the event itself as well.
        return false;
    }

private:
    // The helper owns this filter through FHover, so the reference stays valid for as long as the
    // filter exists.
    TBarChartHelper &FHelper;
    QPointer<QObject> FWatched;
};

// THover merely stores the reference it is given, so none of the helper's methods run before the
// helper is constructed.
TBarChartHelper::TBarChartHelper()
    : FSettings([] {
          auto settings = TBarChartHelperSettings::Create();
          settings->EndUpdate();
          return settings;
      }()),
      FHover(std::make_unique<THover>(*this))
{
}

// Defined here, where THover is a complete type, because the unique_ptr needs that to delete it.
TBarChartHelper::~TBarChartHelper() = default;

// Just the exact text "stacked" selects stacking. An empty record list draws nothing and clears
// the chart remembered from the last drawn run.
void TBarChartHelper::Execute(QCustomPlot *chart, const TItems &records, const std::string &barType)
{
    RequireChart(chart, "TBarChartHelper.Execute");
    if (records.Count() < 1)
        RemoveSeries();
    else
        DoExecute(*chart, records, barType == "stacked", nullptr);
}

void TBarChartHelper::Execute(QCustomPlot *chart, const TItems &records, const std::string &barType,
                              const TItems &second)
{
    RequireChart(chart, "TBarChartHelper.Execute");
    // One list with records is enough to draw: with an empty first list the bars of the second
    // still appear, and FinishBottomAxis then takes the range from the bars themselves.
    if (records.Count() < 1 && second.Count() < 1)
        RemoveSeries();
    else
        DoExecute(*chart, records, barType == "stacked", &second);
}

void TBarChartHelper::RemoveSeries()
{
    // Removes every plottable of the chart, including any that this helper did not create.
    if (FChart)
        FChart->clearPlottables();
    // A bars group is not a plottable, so clearPlottables leaves it and it has to be deleted on
    // its own.
    delete FBarsGroup;
}

void TBarChartHelper::DoExecute(QCustomPlot &chart, const TItems &records, bool stacked, const TItems *second)
{
    // Set before RemoveSeries, which works on FChart, so that the chart about to be drawn is the
    // one that gets emptied.
    FChart = &chart;
    FHover->Watch(chart);
    RemoveSeries();
    const TBarChartHelperSettings &settings = *FSettings;

    FBarSeries = new TChartBars(chart.xAxis, chart.yAxis);
    FBarSeries->setWidth(BarWidth);
    if (second) {
        FBarSeries2 = new TChartBars(chart.xAxis, chart.yAxis);
        FBarSeries2->setWidth(BarWidth);
        if (stacked) {
            // Stacking joins bars that share a key. AddBarValuesStacked therefore gives both
            // series keys counted from the same start instead of the records' own positions.
            FBarSeries2->moveAbove(FBarSeries);
        } else {
            // Bars of one group that share a key are placed side by side instead of on top of each
            // other.
            FBarsGroup = new QCPBarsGroup(&chart);
            FBarSeries->setBarsGroup(FBarsGroup);
            FBarSeries2->setBarsGroup(FBarsGroup);
        }
    }
    if (!settings.GetLimitIsUnknown()) {
        if (settings.GetHighLimit())
            FHighLimitSeries = NewLineSeries(chart);
        if (settings.GetHighWarning())
            FHighWarningSeries = NewLineSeries(chart);
        if (settings.GetLowLimit())
            FLowLimitSeries = NewLineSeries(chart);
        if (settings.GetLowWarning())
            FLowWarningSeries = NewLineSeries(chart);
    }

    // The bar series must exist by now, since FormatChart uses it without a check. The filling
    // that follows may still replace the bottom axis's ticker.
    FormatChart();
    if (stacked)
        AddBarValuesStacked(records, second);
    else
        AddBarValues(records, second);

    // The bounds come from the filling just done and include the limit levels drawn. With
    // automatic scaling off, or a bound that IsMeasValid refuses, the range from the settings
    // applies.
    if (settings.GetAutoScale() && IsMeasValid(FMinGoodYValue) && IsMeasValid(FMaxGoodYValue))
        SetChartAxis(chart.yAxis, true, FMinGoodYValue, FMaxGoodYValue);
    else
        SetChartAxis(chart.yAxis, false, settings.GetLeftAxisMin(), settings.GetLeftAxisMax());

    // Empty bars count too, as they take up slots. From 101 bars on the width falls from 0.7 to
    // 0.35.
    if (FBarSeries->Bars().size() > 100)
        FBarSeries->setWidth(FBarSeries->width() / 2);
}

void TBarChartHelper::FormatChart()
{
    QCustomPlot &chart = *FChart;
    const TBarChartHelperSettings &settings = *FSettings;
    // The C locale keeps a point as the decimal separator on the axes, whatever the system's
    // language.
    chart.setLocale(QLocale::c());
    PlaceLegend(chart, settings.GetLegendPosition());
    chart.legend->setVisible(settings.GetLegendVisible());
    SetTitle(chart, settings);
    // Kept as a dynamic property of the chart; QCustomPlot draws flat and does not look at it. The
    // label size below is stored in the same way and changes no axis width here.
    chart.setProperty("view3D", settings.GetView3D());

    QCPAxis &left = *chart.yAxis;
    SetDesiredIncrement(left, settings.GetLeftAxisIncrement());
    chart.setProperty("leftAxisLabelsSize", LeftAxisLabelsSize);
    chart.yAxis2->grid()->setVisible(false);
    chart.xAxis2->grid()->setVisible(false);
    left.grid()->setPen(QPen(GridColor, 1, Qt::DotLine));
    // The style alone hides the base line, while its colour and width are carried over.
    left.setBasePen(QPen(QBrush(left.basePen().color()), left.basePen().widthF(), Qt::NoPen));
    left.setTickPen(QPen(GridColor));
    left.setSubTickPen(QPen(GridColor));

    QCPAxis &bottom = *chart.xAxis;
    bottom.grid()->setPen(QPen(bottom.grid()->pen().color(), 1));
    bottom.grid()->setVisible(false);
    bottom.setSubTicks(false);
    bottom.setBasePen(QPen(BottomAxisColor, 1));

    // The bars are painted in their own colours, so this brush shows in the legend's icon and not
    // in the plot.
    FBarSeries->setBrush(settings.GetLimitIsUnknown() ? settings.GetBarColorNoLimits()
                                                      : settings.GetBarColorNormal());
    FBarSeries->setName(QString::fromStdString(settings.GetBarLegendTitle()));
    if (FBarSeries2) {
        FBarSeries2->setPen(Qt::NoPen);
        FBarSeries2->setName(QString::fromStdString(settings.GetBar2LegendTitle()));
    }
    if (!settings.GetLimitIsUnknown()) {
        Activate(FLowLimitSeries, LowLimitText, settings.GetLimitLineWidth(), settings.GetLimitLineColor());
        Activate(FHighLimitSeries, HighLimitText, settings.GetLimitLineWidth(), settings.GetLimitLineColor());
        Activate(FLowWarningSeries, LowWarningText, settings.GetWarningLineWidth(), settings.GetWarningLineColor());
        Activate(FHighWarningSeries, HighWarningText, settings.GetWarningLineWidth(),
                 settings.GetWarningLineColor());
    }
}

void TBarChartHelper::SetHovering()
{
    FHovering = FSettings->GetHoveringEnabled();
    // Tracking that is already on stays on, as something else may need it. Switching hovering off
    // therefore leaves tracking alone, and MouseMoved ignores the moves through FHovering.
    FChart->setMouseTracking(FChart->hasMouseTracking() || FHovering);
    if (FHovering)
        FChart->setCursor(Qt::PointingHandCursor);
    else
        FChart->unsetCursor();
    QPen pen(BarPenColor);
    // With this style the bars get no outline; draw takes the pen from the series.
    pen.setStyle(Qt::NoPen);
    FBarSeries->setPen(pen);
}

// Finds the span of keys that the bottom axis covers, and sets its direction and, when grouping,
// its tick step. Without grouping, or without records, the span is 1 to the number of records, so
// 12 records give 1 to 12.
TBarChartHelper::TBasis TBarChartHelper::BottomAxisBasis(const TItems &records)
{
    const TBarChartHelperSettings &settings = *FSettings;
    QCPAxis &bottom = *FChart->xAxis;
    const int count = records.Count();
    // Undoes the reversal that an earlier sorted run may have left on the axis.
    bottom.setRangeReversed(false);
    if (!settings.GetBottomAxisGrouping() || count == 0)
        return {1, static_cast<double>(count)};
    // Just the first and last records are read, so the records must come ordered by position,
    // rising or falling.
    double first = FieldValue(*records.GetItem(0), settings.GetXValueField());
    double last = FieldValue(*records.GetItem(count - 1), settings.GetXValueField());
    if (settings.GetSort()) {
        std::swap(first, last);
        // Turns the axis round, so the highest position stands at the left. The span returned
        // below still runs from the lower to the higher value.
        bottom.setRangeReversed(true);
    }
    // Up to 10 records get a tick at each whole position, 11 to 50 at every fifth, and 51 or more
    // at every tenth.
    const double increment = count > 50 ? 10 : count > 10 ? 5 : 1;
    SetDesiredIncrement(bottom, increment);
    return {std::min(first, last), std::max(first, last)};
}

void TBarChartHelper::CheckForMinMaxYValue(double value)
{
    FMaxYValue = std::max(FMaxYValue, value);
    FMaxGoodYValue = std::max(FMaxGoodYValue, value);
    FMinYValue = std::min(FMinYValue, value);
    // Values of -1000000 and below are kept out of the bound used for scaling, so that one of them
    // cannot stretch the axis.
    if (value > -1000000)
        FMinGoodYValue = std::min(FMinGoodYValue, value);
}

void TBarChartHelper::AddLimitPointToSeries(QCPGraph *series, double level, double x)
{
    if (IsReal(level)) {
        // The level covers the whole slot of its bar. For a bar at 3 the points lie at 2.5 and
        // 3.5, so equal levels of neighbouring bars form one line and a changed level makes a step
        // at 3.5.
        series->addData(x - 0.5, level);
        series->addData(x + 0.5, level);
        // Takes the level into the bounds, so automatic scaling keeps the line in view even when
        // the bars end well short of it.
        CheckForMinMaxYValue(level);
    } else {
        // Breaks the line over this bar; without these points it would run straight from the bar
        // before to the bar after.
        series->addData(x - 0.5, NaN);
        series->addData(x + 0.5, NaN);
    }
}

void TBarChartHelper::FinishBottomAxis(const TItems &records, const TBasis &basis)
{
    // The fill methods start the minimum at 1000000000. Finding it unchanged means that no value
    // came in, and it then gets the same number the maximum starts from. The exact comparison
    // works because the number was assigned, not calculated.
    if (FMinYValue == 1000000000)
        FMinYValue = -1000000;
    if (FMinGoodYValue == 1000000000)
        FMinGoodYValue = -1000000;
    QCPAxis &bottom = *FChart->xAxis;
    // An empty list has the span 1 to 0, which would give a range of no width from 0.5 to 0.5, so
    // it takes the other branch.
    if (FSettings->GetAutoScaleBottomAxis() && records.Count() > 0) {
        // Half a slot at each end shows the outer bars whole: a span of 1 to 12 becomes 0.5 to
        // 12.5.
        bottom.setRange(basis.Lower - 0.5, basis.Upper + 0.5);
    } else {
        // QCustomPlot's own range meets the outer bars' keys: the bars'
        // slots are shown whole.
        bottom.rescale();
        bottom.setRange(bottom.range().lower - 0.5, bottom.range().upper + 0.5);
    }
}

void TBarChartHelper::AddBarValues(const TItems &records, const TItems *second)
{
    const TBarChartHelperSettings &settings = *FSettings;
    QCPAxis &bottom = *FChart->xAxis;
    SetHovering();
    // The minimum starts very high and the maximum very low, so the first value checked replaces
    // both.
    FMinYValue = FMinGoodYValue = 1000000000;
    FMaxYValue = FMaxGoodYValue = -1000000;
    double smallestX = 1000000;
    double largestX = 0;
    // Has to run before the labels are set on the axis, as it may set a ticker with a fixed step,
    // which the labels must replace.
    const TBasis basis = BottomAxisBasis(records);

    const bool labelled = !settings.GetXLabelField().empty();
    auto labels = QSharedPointer<QCPAxisTickerText>::create();
    bottom.setTickLabelRotation(labelled ? 90 : 0);
    // A value of 0 or less turns the groups off, which also keeps the division below from dividing
    // by zero. With 3, records 0 to 2 get the second shade, 3 to 5 the first and 6 to 8 the second
    // again.
    const int grouping = settings.GetBarGrouping();
    for (int i = 0; i < records.Count(); ++i) {
        const TItem &record = *records.GetItem(i);
        const double y = FieldValue(record, settings.GetYValueField());
        const double x = FieldValue(record, settings.GetXValueField());
        QString label = NumberText(x);
        if (labelled) {
            label = QString::fromStdString(record.GetFieldByName(settings.GetXLabelField()).AsString());
            labels->addTick(x, label);
        }
        const double lowLimit = Inverted(LevelOf(record, settings.GetLowLimit(), settings.GetLowLimitField()),
                                         settings.GetInvertLowLimitValue());
        const double highLimit = LevelOf(record, settings.GetHighLimit(), settings.GetHighLimitField());
        const double lowWarning =
            Inverted(LevelOf(record, settings.GetLowWarning(), settings.GetLowWarningField()),
                     settings.GetInvertLowWarningValue());
        const double highWarning = LevelOf(record, settings.GetHighWarning(), settings.GetHighWarningField());
        if (IsMeasValid(y)) {
            // Groups of bars alternate shades, the first group in the second.
            const bool secondShade = grouping > 0 && (i / grouping) % 2 == 0;
            // The colour follows the levels found in the record, even when the lines for them are
            // not drawn.
            const bool hasLimits = IsReal(lowLimit) || IsReal(highLimit) || IsReal(lowWarning) || IsReal(highWarning);
            TBarClass barClass = bcNoLimits;
            if (hasLimits) {
                // Limits are tested before warnings, so a bar that passes both counts as outside
                // the limits. With a high limit of 5, a height of 5.00005 is still within it and
                // 5.001 is not.
                if ((IsReal(lowLimit) && lowLimit - y > LimitTolerance) ||
                    (IsReal(highLimit) && y - highLimit > LimitTolerance))
                    barClass = bcOutsideLimits;
                else if ((IsReal(lowWarning) && lowWarning - y > LimitTolerance) ||
                         (IsReal(highWarning) && y - highWarning > LimitTolerance))
                    barClass = bcOutsideWarnings;
                else
                    barClass = bcWithinLimits;
            }
            const TShadeColors &colors = BarColors[barClass];
            // The index outlives a redraw, so the bar under the pointer is drawn in its selected
            // shade again.
            const bool selected = i == FSelectedSeriesIndex;
            const QColor color = secondShade ? (selected ? colors.SecondSelected : colors.Second)
                                             : (selected ? colors.FirstSelected : colors.First);
            FBarSeries->AddBar(x, y, label, color);
            CheckForMinMaxYValue(y);
        } else {
            FBarSeries->AddEmptyBar(x, label);
        }
        // Runs for records without a valid measurement too, so the limit lines continue across
        // empty slots.
        if (!settings.GetLimitIsUnknown() && settings.GetShowLimits()) {
            if (FLowLimitSeries)
                AddLimitPointToSeries(FLowLimitSeries, lowLimit, x);
            if (FHighLimitSeries)
                AddLimitPointToSeries(FHighLimitSeries, highLimit, x);
            if (FLowWarningSeries)
                AddLimitPointToSeries(FLowWarningSeries, lowWarning, x);
            if (FHighWarningSeries)
                AddLimitPointToSeries(FHighWarningSeries, highWarning, x);
        }
        smallestX = std::min(smallestX, x);
        largestX = std::max(largestX, x);
    }
    if (labelled)
        bottom.setTicker(labels);

    if (second) {
        for (int j = 0; j < second->Count(); ++j) {
            const TItem &record = *second->GetItem(j);
            const double y = FieldValue(record, settings.GetYValueField2());
            const double x = FieldValue(record, settings.GetXValueField2());
            if (IsMeasValid(y)) {
                const bool hasLimits =
                    IsReal(LevelOf(record, settings.GetLowLimit(), settings.GetLowLimitField())) ||
                    IsReal(LevelOf(record, settings.GetHighLimit(), settings.GetHighLimitField())) ||
                    IsReal(LevelOf(record, settings.GetLowWarning(), settings.GetLowWarningField())) ||
                    IsReal(LevelOf(record, settings.GetHighWarning(), settings.GetHighWarningField()));
                // The index is shared with the first series, so the bar at the same place in this
                // list is drawn selected along with it.
                const QColor color = hasLimits                      ? Bar2WithLimits
                                     : j == FSelectedSeriesIndex ? Bar2PlainSelected
                                                                 : Bar2Plain;
                FBarSeries2->AddBar(x, y, NumberText(x), color);
                CheckForMinMaxYValue(y);
            } else {
                FBarSeries2->AddEmptyBar(x, NumberText(x));
            }
        }
        FBarSeries2->setBrush(Bar2Plain);
    }
    FinishBottomAxis(records, basis);
}

void TBarChartHelper::AddBarValuesStacked(const TItems &records, const TItems *second)
{
    const TBarChartHelperSettings &settings = *FSettings;
    // Clears the quarter turn that a labelled run of AddBarValues may have left on the axis.
    FChart->xAxis->setTickLabelRotation(0);
    SetHovering();
    FMinYValue = FMinGoodYValue = 1000000000;
    FMaxYValue = FMaxGoodYValue = -1000000;
    const TBasis basis = BottomAxisBasis(records);

    // The first series' height for each record, 0 where it has none, so that the second loop can
    // tell where its bars start.
    std::vector<double> heights;
    for (int i = 0; i < records.Count(); ++i) {
        const TItem &record = *records.GetItem(i);
        const double y = FieldValue(record, settings.GetYValueField());
        const double position = FieldValue(record, settings.GetXValueField());
        // Slots are counted on from the start of the span, and the record's own position is kept
        // in the bar's label. From a start of 1, records at 1, 2 and 5 are drawn at 1, 2 and 3.
        const double x = basis.Lower + i;
        const QString label = NumberText(position);
        const double lowLimit = Inverted(LevelOf(record, settings.GetLowLimit(), settings.GetLowLimitField()),
                                         settings.GetInvertLowLimitValue());
        const double highLimit = LevelOf(record, settings.GetHighLimit(), settings.GetHighLimitField());
        if (IsMeasValid(y)) {
            // A warning level alone is enough for a bar to count as having limits, but passing a
            // warning does not change its colour here.
            const bool hasLimits =
                IsReal(lowLimit) || IsReal(highLimit) ||
                IsReal(LevelOf(record, settings.GetLowWarning(), settings.GetLowWarningField())) ||
                IsReal(LevelOf(record, settings.GetHighWarning(), settings.GetHighWarningField()));
            TBarClass barClass = bcNoLimits;
            if (hasLimits)
                barClass = (IsReal(lowLimit) && lowLimit - y > LimitTolerance) ||
                                   (IsReal(highLimit) && y - highLimit > LimitTolerance)
                               ? bcOutsideLimits
                               : bcWithinLimits;
            const TShadeColors &colors = BarColors[barClass];
            FBarSeries->AddBar(x, y, label, i == FSelectedSeriesIndex ? colors.FirstSelected : colors.First);
            CheckForMinMaxYValue(y);
            heights.push_back(y);
        } else {
            FBarSeries->AddEmptyBar(x, label);
            heights.push_back(0);
        }
        if (!settings.GetLimitIsUnknown()) {
            if (FLowLimitSeries)
                AddLimitPointToSeries(FLowLimitSeries, lowLimit, x);
            if (FHighLimitSeries)
                AddLimitPointToSeries(FHighLimitSeries, highLimit, x);
        }
    }

    if (second) {
        for (int j = 0; j < second->Count(); ++j) {
            const TItem &record = *second->GetItem(j);
            const double y = FieldValue(record, settings.GetYValueField2());
            const double x = basis.Lower + j;
            const QString label = NumberText(FieldValue(record, settings.GetXValueField2()));
            if (IsMeasValid(y)) {
                FBarSeries2->AddBar(x, y, label, Bar2Stacked);
                const auto index = static_cast<std::size_t>(j);
                // The second list may be longer than the first; its extra bars then stand on the
                // axis.
                const double below = index < heights.size() ? heights[index] : 0;
                // The top of the stack counts for scaling, not the bar's own height: 3 on top of 4
                // is checked as 7.
                CheckForMinMaxYValue(y + below);
            } else {
                FBarSeries2->AddEmptyBar(x, label);
            }
        }
        FBarSeries2->setBrush(Bar2Stacked);
    }
    FinishBottomAxis(records, basis);
}

void TBarChartHelper::MouseMoved(const QPointF &pixel)
{
    if (!FHovering || !FBarSeries)
        return;
    const int bar = FBarSeries->BarAt(pixel);
    // Moving about within one bar, or over empty space, changes nothing and causes no repaint.
    if (bar == FSelectedSeriesIndex)
        return;
    // The old bar is reset before the new one is marked. The other way round, the reset would also
    // clear the new bar's colour and index.
    if (FSelectedSeriesIndex >= 0)
        OnMouseExit();
    if (bar >= 0)
        OnMouseEnter(pixel);
}

void TBarChartHelper::OnMouseEnter(const QPointF &pixel)
{
    if (!FBarSeries)
        return;
    const int bar = FBarSeries->BarAt(pixel);
    if (bar < 0)
        return;
    FBarSeries->SetBarColor(bar, ConvertColorToSelectedColor(FBarSeries->Bars()[static_cast<std::size_t>(bar)].Color));
    FSelectedSeriesIndex = bar;
    if (FChart)
        FChart->replot(QCustomPlot::rpQueuedReplot);
}

void TBarChartHelper::OnMouseLeave()
{
    if (FBarSeries) {
        // Goes over the whole list instead of the selected index, so it does not matter whether
        // that index still fits the current bars.
        for (std::size_t i = 0; i < FBarSeries->Bars().size(); ++i)
            FBarSeries->SetBarColor(static_cast<int>(i), ConvertSelectedColorToColor(FBarSeries->Bars()[i].Color));
    }
    FSelectedSeriesIndex = -1;
    if (FChart)
        FChart->replot(QCustomPlot::rpQueuedReplot);
}

void TBarChartHelper::OnMouseExit()
{
    OnMouseLeave();
}

// ---- TLineChartHelper ----

TLineChartHelper::TLineChartHelper()
    : FSettings([] {
          auto settings = TLineChartHelperSettings::Create();
          settings->EndUpdate();
          return settings;
      }())
{
}

TLineChartHelper::~TLineChartHelper() = default;

namespace {

// QCustomPlot fills a chart white unless its plot area has a brush of its own.
QColor BackgroundColor(const QCustomPlot &chart)
{
    const QBrush brush = chart.axisRect()->backgroundBrush();
    return brush.style() == Qt::NoBrush ? QColor(Qt::white) : brush.color();
}

// A time axis with the date-time format given in the system's letters
// ("hh:nn", "nn:ss").
void SetTimeFormat(QCPAxis &axis, const QString &format)
{
    // A date ticker already on the axis is kept and just given the new format, so EarliestTime can
    // change the format that FormatChart set.
    auto ticker = axis.ticker().dynamicCast<QCPAxisTickerDateTime>();
    if (!ticker) {
        ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
        ticker->setDateTimeSpec(Qt::UTC);
        axis.setTicker(ticker);
    }
    // Qt writes minutes as "mm", so "hh:nn" becomes "hh:mm". The copy is needed because replace
    // changes the string it is called on.
    ticker->setDateTimeFormat(QString(format).replace("nn", "mm"));
}

constexpr const char *LongSpanSuffix = " (hh:mm)";
constexpr const char *ShortSpanSuffix = " (mm:ss)";

} // namespace

void TLineChartHelper::Execute(QCustomPlot *chart)
{
    RequireChart(chart, "TLineChartHelper.Execute");
    FChart = chart;
    chart->clearPlottables();
    FLines.clear();
    const TLineChartHelperSettings &settings = *FSettings;
    const TSeriesSetupList &setups = settings.GetList();

    // Counts on across all lines of the run, so the next line that needs a replacement starts
    // after the colour used last.
    int replacement = 0;
    const QColor background = BackgroundColor(*chart);
    for (const TSeriesSetup *setup : setups.Records()) {
        QCPAxis *valueAxis = setup->GetUseLeftAxis() ? chart->yAxis : chart->yAxis2;
        QCPGraph *line = NewLineSeries(*chart, valueAxis);
        line->setName(QString::fromStdString(setup->GetTitle()));
        QColor color = setup->GetColor();
        // On white paper a light replacement is drawn darkened in its hue,
        // as the theme's own line colours are.
        const auto drawn = [&](const QColor &c) { return background == QColor(Qt::white) ? ReadableOnWhite(c) : c; };
        // A colour an earlier line of the chart has is replaced too, while
        // the table has one left that no line has: lines of one colour
        // cannot be told apart.
        const auto taken = [&](const QColor &c) {
            // Compares with the colour as it would be drawn, since on a white background the
            // earlier lines hold the darkened replacement.
            return std::any_of(FLines.begin(), FLines.end(), [&](const QPointer<QCPGraph> &earlier) {
                return earlier && earlier->pen().color() == drawn(c);
            });
        };
        // Keeps the loop below from running forever: once every usable table colour is taken, a
        // repeated colour is accepted. It is worked out anew for each line, as FLines grows.
        const bool freeReplacement =
            std::any_of(std::begin(ReplacementLineColors), std::end(ReplacementLineColors),
                        [&](const QColor &c) { return c != background && !taken(c); });
        while (color == background || color == QColor(Qt::black) || (freeReplacement && taken(color))) {
            // The counter runs from 1 to 27 and starts again, which gives the table indexes 0 to
            // 26.
            if (++replacement > 27)
                replacement = 1;
            color = drawn(ReplacementLineColors[replacement - 1]);
        }
        line->setPen(QPen(color));
        if (!setup->GetUseLeftAxis())
            chart->yAxis2->setVisible(true);
        // One entry per set-up, in list order; AddLineValues finds a set-up's line by that index.
        FLines.emplace_back(line);
    }
    // Limit lines belong to the left axis and stay out of FLines, so their colours have no say in
    // choosing the lines' colours.
    FHighLimitSeries = IsMeasValid(settings.GetHighLimit()) ? NewLineSeries(*chart) : nullptr;
    FLowLimitSeries = IsMeasValid(settings.GetLowLimit()) ? NewLineSeries(*chart) : nullptr;

    // FormatChart sets the hours format first, because EarliestTime may change it for a short
    // span. The start time must be known before any point is added, as KeyOf subtracts it, and
    // ScaleAxes comes last because it needs the bounds of the drawn values.
    FormatChart();
    if (settings.GetRelativeTime())
        FStartTime = EarliestTime();
    AddLineValues();
    if (!settings.GetLimitIsUnknown())
        AddLimitLines();
    ScaleAxes();
}

void TLineChartHelper::FormatChart()
{
    QCustomPlot &chart = *FChart;
    const TLineChartHelperSettings &settings = *FSettings;
    chart.setLocale(QLocale::c());
    PlaceLegend(chart, settings.GetLegendPosition());
    chart.legend->setVisible(true);
    chart.legend->setIconSize(15, chart.legend->iconSize().height());
    SetTitle(chart, settings);
    chart.setProperty("view3D", settings.GetView3D());
    SetTimeFormat(*chart.xAxis, "hh:nn");
    SetDesiredIncrement(*chart.yAxis, settings.GetLeftAxisIncrement());
    chart.setProperty("leftAxisLabelsSize", LeftAxisLabelsSize);
    SetDesiredIncrement(*chart.yAxis2, settings.GetRightAxisIncrement());

    const auto format = [&](QCPGraph *series, const std::string &title, bool dashed) {
        if (!series)
            return;
        // Hides the line and also takes it off the legend, where its entry would otherwise remain.
        if (settings.GetLimitIsUnknown()) {
            series->setVisible(false);
            series->removeFromLegend();
            return;
        }
        series->setVisible(true);
        series->setName(QString::fromStdString(title));
        QPen pen(settings.GetLimitLineColor());
        // The configured width is for a solid line; a dotted one stays at the pen's default width
        // of 1.
        if (dashed)
            pen.setStyle(Qt::DotLine);
        else
            pen.setWidth(settings.GetLimitLineWidth());
        series->setPen(pen);
    };
    format(FLowLimitSeries, settings.GetLowLimitTitle(), settings.GetLowLimitDashed());
    format(FHighLimitSeries, settings.GetHighLimitTitle(), settings.GetHighLimitDashed());
}

// Besides finding the start for relative time, this picks the format of the time axis and updates
// the suffix of its title.
TDateTime TLineChartHelper::EarliestTime()
{
    // Starts one day ahead, so any sample recorded up to now replaces it.
    TDateTime earliest = Now() + 1.0;
    double span = 0;
    for (const TSeriesSetup *setup : FSettings->GetList().Records()) {
        const TDeviceInputDataDetails &data = setup->GetData();
        const int start = setup->GetDataStartPos();
        const int end = setup->GetDataEndPos();
        if (start >= 0 && start < data.Count())
            earliest = std::min(earliest, data.GetItem(start)->GetRecordedTime());
        if (end >= 0 && end < data.Count())
            span = std::max(span, data.GetItem(end)->GetRecordedTime() - earliest);
    }
    // A title already carrying a span's suffix from an earlier run loses it.
    QCPAxis &bottom = *FChart->xAxis;
    QString title = bottom.label();
    for (const char *suffix : {LongSpanSuffix, ShortSpanSuffix})
        if (title.endsWith(suffix))
            title.chop(static_cast<int>(std::strlen(suffix)));
    // Times are in days, so 1.0 / 24 is an hour; the small allowance lets a full hour that
    // rounding left slightly short count as one. A span of 90 minutes is 0.0625 and keeps hours
    // and minutes, while 45 minutes is 0.03125 and changes to minutes and seconds.
    if (span >= 1.0 / 24 - OneMillisecond / 2) {
        title += LongSpanSuffix;
    } else {
        SetTimeFormat(bottom, "nn:ss");
        title += ShortSpanSuffix;
    }
    bottom.setLabel(title);
    return earliest;
}

// Samples and limit lines both go through here, so they share one time scale. In relative time a
// sample 90 seconds after the start gets the key 90, shown as 01:30.
double TLineChartHelper::KeyOf(TDateTime time) const
{
    if (FSettings->GetRelativeTime())
        return (time - FStartTime) * 86400.0;
    return ChartTimeKey(time);
}

void TLineChartHelper::AddLineValues()
{
    // The bounds start crossed, minimum above maximum, and stay so for an axis without a valid
    // sample.
    FLeftMin = 1000000;
    FLeftMax = -1000000;
    FRightMin = 1000000;
    FRightMax = -1000000;
    const TSeriesSetupList &setups = FSettings->GetList();
    for (int s = 0; s < setups.Count(); ++s) {
        const TSeriesSetup &setup = *setups.GetItem(s);
        // Each set-up draws into the line made for it: set-ups may share a title.
        const auto index = static_cast<std::size_t>(s);
        QCPGraph *line = index < FLines.size() ? FLines[index].data() : nullptr;
        if (!line)
            continue;
        const TDeviceInputDataDetails &data = setup.GetData();
        // The positions are cut to the samples that exist. With no samples the last index is -1
        // and the loop does not run.
        const int first = std::max(setup.GetDataStartPos(), 0);
        const int last = std::min(setup.GetDataEndPos(), data.Count() - 1);
        // References, so the loop updates the bounds of whichever axis this set-up draws on.
        double &axisMin = setup.GetUseLeftAxis() ? FLeftMin : FRightMin;
        double &axisMax = setup.GetUseLeftAxis() ? FLeftMax : FRightMax;
        bool hadRealPoint = false;
        for (int i = first; i <= last; ++i) {
            const TDeviceInputDataDetail &sample = *data.GetItem(i);
            const double x = KeyOf(sample.GetRecordedTime());
            const double y = sample.GetValue();
            if (IsMeasValid(y)) {
                line->addData(x, y);
                axisMin = std::min(axisMin, y);
                axisMax = std::max(axisMax, y);
                hadRealPoint = true;
            } else if (hadRealPoint) {
                // An invalid sample breaks the line: 5, invalid, 7 leaves a gap between 5 and 7.
                // Invalid samples before the first valid one are dropped, so the line's data
                // starts at a real point.
                line->addData(x, NaN);
            }
        }
    }
}

void TLineChartHelper::AddLimitLines()
{
    const TLineChartHelperSettings &settings = *FSettings;
    if (settings.GetList().Count() == 0)
        return;
    // Both ends start beyond the expected samples, a year ahead and at zero, so that the first
    // sample found replaces them.
    TDateTime earliest = Now() + 365.0;
    TDateTime latest(0);
    for (const TSeriesSetup *setup : settings.GetList().Records()) {
        const TDeviceInputDataDetails &data = setup->GetData();
        const int start = setup->GetDataStartPos();
        const int end = setup->GetDataEndPos();
        if (start >= 0 && start < data.Count())
            earliest = std::min(earliest, data.GetItem(start)->GetRecordedTime());
        if (end >= 0 && end < data.Count())
            latest = std::max(latest, data.GetItem(end)->GetRecordedTime());
    }
    const auto draw = [&](QCPGraph *series, double level) {
        if (!series || !IsMeasValid(level))
            return;
        // Two points are enough for a level line across the whole time span of the samples.
        series->addData(KeyOf(earliest), level);
        series->addData(KeyOf(latest), level);
    };
    draw(FHighLimitSeries, settings.GetHighLimit());
    draw(FLowLimitSeries, settings.GetLowLimit());
}

void TLineChartHelper::ScaleAxes()
{
    const TLineChartHelperSettings &settings = *FSettings;
    QCustomPlot &chart = *FChart;
    // The time axis always follows the samples, whatever the value axes do.
    chart.xAxis->rescale();
    // Execute makes the right axis visible when a set-up draws on it, so its visibility decides
    // whether it needs a range.
    const bool rightVisible = chart.yAxis2->visible();
    if (!settings.GetAutoScale()) {
        SetChartAxis(chart.yAxis, false, settings.GetLeftAxisMin(), settings.GetLeftAxisMax());
        if (rightVisible)
            SetChartAxis(chart.yAxis2, false, settings.GetRightAxisMin(), settings.GetRightAxisMax());
        return;
    }
    const double low = settings.GetLowLimit();
    const double high = settings.GetHighLimit();
    // The bounds of the drawn values, widened to take in the limit lines.
    const auto bounds = [&](double minimum, double maximum) {
        // Values from 2 to 8 with limits 1 and 10 give 1 to 10, while limits of 3 and 7 change
        // nothing. With both limits above the values, say 9 and 12, the later test for the high
        // limit sets the upper end to 12.
        double lower = minimum;
        double upper = maximum;
        if (IsMeasValid(low) && low < minimum)
            lower = low;
        if (IsMeasValid(high) && high < minimum)
            lower = high;
        if (IsMeasValid(low) && low > maximum)
            upper = low;
        if (IsMeasValid(high) && high > maximum)
            upper = high;
        return std::pair{lower, upper};
    };
    auto [lower, upper] = bounds(FLeftMin, FLeftMax);
    // Without a drawn value the left axis keeps its range.
    if (IsMeasValid(-lower) && IsMeasValid(upper)) {
        // A twentieth of the span is added at each end, so lines at the edge stay clear of the
        // frame: 1 to 10 becomes 0.55 to 10.45.
        const double margin = (upper - lower) / 20;
        SetChartAxis(chart.yAxis, false, lower - margin, upper + margin);
    }
    if (rightVisible) {
        // The right axis gets no margin, so its range ends exactly at the outermost value or
        // limit.
        const auto [rightLower, rightUpper] = bounds(FRightMin, FRightMax);
        if (IsMeasValid(rightLower) && IsMeasValid(rightUpper))
            SetChartAxis(chart.yAxis2, false, rightLower, rightUpper);
    }
}

} // namespace reports
