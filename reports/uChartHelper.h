#pragma once

#include "KroShare/uKroDateTime.h"
#include "reports/uChartHelperSettings.h"

#include <qcustomplot.h>

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace kroshare {
class TItems;
} // namespace kroshare

using namespace kroshare;

// The bar and line chart helpers of the reports and the client's views: they
// fill a QCustomPlot from record lists as their settings say. A helper and
// the chart it draws on belong to the thread that owns the chart.

namespace reports {

// A bar series whose bars carry their own colours and labels. A bar without
// a height (NaN) keeps its place and label and is not drawn. Stacked on
// another series (moveAbove), a bar starts where the bar below at its key
// ends. Used on the thread that owns its chart, which owns the series.
class TChartBars : public QCPBars {
public:
    struct TBar {
        double Key = 0;
        double Value = 0; // NaN for an empty bar
        QString Label;
        QColor Color;
    };

    TChartBars(QCPAxis *keyAxis, QCPAxis *valueAxis);

    void AddBar(double key, double value, const QString &label, const QColor &color);
    void AddEmptyBar(double key, const QString &label);
    // In the order added.
    const std::vector<TBar> &Bars() const { return FBars; }
    void SetBarColor(int index, const QColor &color);
    // The drawn bar at the pixel position, -1 for none.
    int BarAt(const QPointF &pixel) const;

protected:
    void draw(QCPPainter *painter) override;

private:
    std::vector<TBar> FBars;
};

// The key of a date-time on a chart's time axis: seconds since 1 January
// 1970, the wall-clock time kept as it is (the axis shows it as UTC).
double ChartTimeKey(TDateTime time);

// ---- TBarChartHelper ----

// One bar per record: height and position from two named fields, each bar
// coloured by comparing its height with the record's limit and warning
// fields, the limits drawn as short line pieces over the bars. A second
// record list adds a second bar series beside or stacked on the first.
// Used on the thread that owns the charts it draws on.
class TBarChartHelper {
public:
    TBarChartHelper();
    ~TBarChartHelper();
    TBarChartHelper(const TBarChartHelper &) = delete;
    TBarChartHelper &operator=(const TBarChartHelper &) = delete;

    // Filled by the caller before each run.
    TBarChartHelperSettings &Settings() { return *FSettings; }

    // Draws the records on the chart, which must outlive the helper or the
    // next Execute on another chart. barType "stacked" stacks the bars,
    // anything else gives plain bars. With no record in either list the
    // series of the chart last drawn on are removed instead (nothing when
    // there is none). No chart raises EAssertionFailed.
    void Execute(QCustomPlot *chart, const TItems &records, const std::string &barType);
    void Execute(QCustomPlot *chart, const TItems &records, const std::string &barType, const TItems &second);

    // The mouse at a pixel of the chart: the bar under it is highlighted.
    void OnMouseEnter(const QPointF &pixel);
    // The mouse gone: every bar gets its normal colour back.
    void OnMouseLeave();
    void OnMouseExit();

    TChartBars *BarSeries() const { return FBarSeries; }
    TChartBars *BarSeries2() const { return FBarSeries2; }
    QCPGraph *LowLimitSeries() const { return FLowLimitSeries; }
    QCPGraph *HighLimitSeries() const { return FHighLimitSeries; }
    QCPGraph *LowWarningSeries() const { return FLowWarningSeries; }
    QCPGraph *HighWarningSeries() const { return FHighWarningSeries; }
    int SelectedSeriesIndex() const { return FSelectedSeriesIndex; }
    double MinYValue() const { return FMinYValue; }
    double MaxYValue() const { return FMaxYValue; }
    double MinGoodYValue() const { return FMinGoodYValue; }
    double MaxGoodYValue() const { return FMaxGoodYValue; }

private:
    class THover;
    struct TBasis {
        double Lower = 1;
        double Upper = 1;
    };

    void DoExecute(QCustomPlot &chart, const TItems &records, bool stacked, const TItems *second);
    void RemoveSeries();
    void FormatChart();
    TBasis BottomAxisBasis(const TItems &records);
    void AddBarValues(const TItems &records, const TItems *second);
    void AddBarValuesStacked(const TItems &records, const TItems *second);
    void SetHovering();
    void AddLimitPointToSeries(QCPGraph *series, double level, double x);
    void CheckForMinMaxYValue(double value);
    void FinishBottomAxis(const TItems &records, const TBasis &basis);
    void MouseMoved(const QPointF &pixel);

    const std::unique_ptr<TBarChartHelperSettings> FSettings;
    QPointer<QCustomPlot> FChart;
    QPointer<TChartBars> FBarSeries;
    QPointer<TChartBars> FBarSeries2;
    QPointer<QCPBarsGroup> FBarsGroup;
    QPointer<QCPGraph> FLowLimitSeries;
    QPointer<QCPGraph> FHighLimitSeries;
    QPointer<QCPGraph> FLowWarningSeries;
    QPointer<QCPGraph> FHighWarningSeries;
    double FMinYValue = 1000000000;
    double FMaxYValue = -1000000;
    double FMinGoodYValue = 1000000000;
    double FMaxGoodYValue = -1000000;
    int FSelectedSeriesIndex = -1;
    bool FHovering = false;
    std::unique_ptr<THover> FHover;
};

// ---- TLineChartHelper ----

// Time series of samples as lines, one per set-up of the settings, on the
// left or right axis, with optional horizontal limit lines and absolute or
// relative time on the bottom axis. Used on the thread that owns the charts
// it draws on.
class TLineChartHelper {
public:
    TLineChartHelper();
    ~TLineChartHelper();
    TLineChartHelper(const TLineChartHelper &) = delete;
    TLineChartHelper &operator=(const TLineChartHelper &) = delete;

    // Filled by the caller (lines and options) before each run.
    TLineChartHelperSettings &Settings() { return *FSettings; }

    // Draws the lines on the chart, replacing every series it has. The chart
    // must live as long as the helper uses it. No chart raises
    // EAssertionFailed.
    void Execute(QCustomPlot *chart);

    // The line drawn for each set-up, in set-up order.
    const std::vector<QPointer<QCPGraph>> &Lines() const { return FLines; }
    QCPGraph *HighLimitSeries() const { return FHighLimitSeries; }
    QCPGraph *LowLimitSeries() const { return FLowLimitSeries; }
    TDateTime StartTime() const { return FStartTime; }

private:
    void FormatChart();
    TDateTime EarliestTime();
    double KeyOf(TDateTime time) const;
    void AddLineValues();
    void AddLimitLines();
    void ScaleAxes();

    const std::unique_ptr<TLineChartHelperSettings> FSettings;
    QPointer<QCustomPlot> FChart;
    std::vector<QPointer<QCPGraph>> FLines;
    QPointer<QCPGraph> FHighLimitSeries;
    QPointer<QCPGraph> FLowLimitSeries;
    double FLeftMin = 1000000;
    double FLeftMax = -1000000;
    double FRightMin = 1000000;
    double FRightMax = -1000000;
    TDateTime FStartTime;
};

// The colours that replace a line colour equal to the chart's background or
// black, taken in turn within one run.
inline constexpr QColor ReplacementLineColors[27] = {
    {255, 0, 255},   {0, 0, 255},     {255, 132, 0},   {45, 195, 65},   {255, 0, 0},     {0, 140, 255},
    {139, 139, 139}, {255, 0, 128},   {157, 255, 0},   {102, 0, 255},   {19, 21, 134},   {131, 34, 74},
    {45, 101, 135},  {135, 104, 45},  {255, 0, 85},    {113, 117, 179}, {118, 179, 139}, {161, 136, 171},
    {117, 111, 29},  {255, 100, 85},  {0, 158, 74},    {174, 11, 244},  {85, 87, 73},    {255, 90, 0},
    {0, 204, 255},   {156, 43, 155},  {139, 192, 1},
};

} // namespace reports
