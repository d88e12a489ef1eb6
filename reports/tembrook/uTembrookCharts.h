#pragma once

#include "reports/uReportLayout.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>

namespace model {
class TSummaryDataPoint;
class TSummaryDataPoints;
} // namespace model

// The scales and units of the string history report's charts and monoblock
// tables, as plain functions of the data. Any thread.

namespace reports {

// The unit of the per-string discharge activity charts for the longest
// discharge of the site (a span of days): its name, the factor from days to
// the unit and the top of the charts' value axis (the longest discharge in
// that unit, plus 5 %).
struct TActivityUnit {
    QString Name; // "Hours", "Minutes" or "Seconds"
    double Scale = 1; // 24, 1440 or 86400
    double AxisMax = 0;
};
TActivityUnit ActivityUnitOf(double longestDurationDays);

// The accumulated-discharge chart's height: the design height up to eight
// strings, then height / 6 for each string.
double AccumulatedDischargeChartHeight(double designHeight, int strings);

// A monoblock table's horizontal scale, which its scale chart's top axis
// and every row chart share.
struct TTableScale {
    double Low = 0;
    double High = 1;
    double Step = 0.1;
};

// The units of the ohmic and the voltage scale.
inline constexpr double OhmicScaleUnit = 500;
inline constexpr double VoltageScaleUnit = 0.5;

// The scale of an ohmic (unit 500) or voltage (unit 0.5) table over the
// lowest and highest of the valid minima, maxima and limits.
TTableScale MonoblockTableScale(double lowest, double highest, double unit);
// The same over the points' valid Min, Max, LowLimit and HighLimit; none
// when the points hold no valid one.
std::optional<TTableScale> MonoblockTableScale(const model::TSummaryDataPoints &points, double unit);

// The scale of a post-temperature table over the lowest and highest valid
// minima, maxima and limits.
TTableScale PostTemperatureTableScale(double lowest, double highest);
std::optional<TTableScale> PostTemperatureTableScale(const model::TSummaryDataPoints &points);

// The lowest and highest valid Min, LowLimit and Max, HighLimit of the
// points; none when there is no valid one.
struct TPointsExtent {
    double Lowest = 0;
    double Highest = 0;
};
std::optional<TPointsExtent> PointsExtent(const model::TSummaryDataPoints &points);

// The colours of the row charts.
inline constexpr QColor RowChartMaxColor{136, 196, 255};
inline constexpr QColor RowChartMinColor{221, 238, 255};
inline constexpr QColor RowChartAverageColor{0, 80, 159};

// The small chart of a table row inside area of the row, at the table's
// scale: a bar to Max under a bar to Min, a line at Avg, a circle at Last
// and, with limits, dotted lines at the two limits; each only for a valid
// value, nothing without a point. Values outside the scale stop at its ends.
void AddRowChart(TFreeRow &row, const QRectF &area, const model::TSummaryDataPoint *point, const TTableScale &scale,
                 bool withLimits);

// A table's scale chart inside area of a band: its top axis along the
// area's bottom edge, a labelled tick at every step (labels thinned out
// where they would crowd) and nine minor ticks between them.
void AddScaleAxis(TFreeBlock &band, const QRectF &area, const TTableScale &scale);

// The x position of value inside area at the scale, held to the area.
double ScaleX(const QRectF &area, const TTableScale &scale, double value);

// Whether the lithium table row at 0-based position row lies on the on-band
// background: rows 0 to 7 do, 8 to 15 do not, 16 to 23 do again.
bool LithiumRowOnBand(int row);

} // namespace reports
