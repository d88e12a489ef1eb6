/*
 * Turns summary data into scales, and scales into drawing items for the string history report. The
 * overloads taking summary points reduce them to one extent through PointsExtent and pass that to
 * the numeric overloads; without a valid value there is no scale. The scale then goes to
 * AddRowChart for the rows and to AddScaleAxis for the band, which both place their items through
 * ScaleX, so bars and ticks line up only when both get the same scale and the same horizontal
 * extent. Nothing is kept between calls.
 */
#include "reports/tembrook/uTembrookCharts.h"

#include "model/measurements/uSummaryDataPoint.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <algorithm>
#include <cmath>

using namespace model;

namespace reports {

// The 5 % margin is added before the unit is chosen, so the change-over comes a little early: 58
// minutes are 3480 s, 3654 s with the margin, and already give Hours with an axis top of 1.015. A
// duration of zero ends in Seconds with an axis top of 0.
TActivityUnit ActivityUnitOf(double longestDurationDays)
{
    const double seconds = longestDurationDays * 86400 * 1.05;
    if (seconds > 3600)
        return {QStringLiteral("Hours"), 24, seconds / 3600};
    if (seconds > 60)
        return {QStringLiteral("Minutes"), 1440, seconds / 60};
    return {QStringLiteral("Seconds"), 86400, seconds};
}

double AccumulatedDischargeChartHeight(double designHeight, int strings)
{
    return strings > 8 ? designHeight / 6 * strings : designHeight;
}

// Traced for 1000 to 3000 with unit 500: the margins give 800 to 3200, m is 799 and so not below
// 400, Low drops to 700 and Step becomes 250. For 2.1 to 2.4 with unit 0.5, Low ends at 1.97 and
// Step is held at 0.1.
TTableScale MonoblockTableScale(double lowest, double highest, double unit)
{
    double lo = lowest;
    double hi = highest;
    if (hi == lo)
        hi = lo + 1;
    const double spread = hi - lo;
    hi += spread / 10;
    lo -= spread / 10;
    if (lo < 0)
        lo = 0;
    // The margin test compares lo with lo less its count of whole units (not
    // its remainder): below one unit's worth of value every scale drops by a
    // fifth of a unit.
    const double m = lo - std::trunc(lo / unit);
    if (m <= unit / 5 || m >= 4 * unit / 5)
        lo -= unit / 5;
    // A Low clamped to 0 above makes m 0, loses a fifth of a unit and lands here, at two fifths
    // below zero: -200 for unit 500.
    if (lo < 0)
        lo = -2 * unit / 5;
    // A tenth of the range, cut to two decimals; the minimum of 0.1 keeps a narrow range from
    // giving AddScaleAxis a zero step.
    const double step = std::max(0.1, std::floor((hi - lo) * 10) / 100);
    return {lo, hi, step};
}

// Equal ends are first set 1 apart, so the spread is not zero. Values from 20 to 30 give Low 19,
// High 31 and Step 1.2. Step comes from the spread with both margins, even where Low was clamped
// to 0.
TTableScale PostTemperatureTableScale(double lowest, double highest)
{
    const double d = highest == lowest ? lowest + 1 : highest;
    const double spread = d - lowest;
    double lo = lowest - spread / 10;
    if (lo < 0)
        lo = 0;
    double step = std::floor(spread * 1.2 * 10) / 100;
    // A spread below one twelfth is cut to 0 by the floor above, and AddScaleAxis draws no ticks
    // for a zero step.
    if (step == 0)
        step = 0.1;
    return {lo, d + spread / 10, step};
}

std::optional<TPointsExtent> PointsExtent(const TSummaryDataPoints &points)
{
    std::optional<double> lowest;
    std::optional<double> highest;
    // Invalid readings are passed over, so the no-measurement marker cannot drag an end of the
    // scale away from the data.
    const auto lower = [&](double value) {
        if (IsMeasValid(value))
            lowest = lowest ? std::min(*lowest, value) : value;
    };
    const auto raise = [&](double value) {
        if (IsMeasValid(value))
            highest = highest ? std::max(*highest, value) : value;
    };
    for (const TSummaryDataPoint *point : points.Records()) {
        lower(point->GetMin());
        lower(point->GetLowLimit());
        raise(point->GetMax());
        raise(point->GetHighLimit());
    }
    if (!lowest && !highest)
        return std::nullopt;
    // One side only (values without limits of the other kind): that side
    // stands for both.
    return TPointsExtent{lowest.value_or(*highest), highest.value_or(*lowest)};
}

std::optional<TTableScale> MonoblockTableScale(const TSummaryDataPoints &points, double unit)
{
    const std::optional<TPointsExtent> extent = PointsExtent(points);
    if (!extent)
        return std::nullopt;
    return MonoblockTableScale(extent->Lowest, extent->Highest, unit);
}

std::optional<TTableScale> PostTemperatureTableScale(const TSummaryDataPoints &points)
{
    const std::optional<TPointsExtent> extent = PointsExtent(points);
    if (!extent)
        return std::nullopt;
    return PostTemperatureTableScale(extent->Lowest, extent->Highest);
}

} // namespace reports

namespace reports {

double ScaleX(const QRectF &area, const TTableScale &scale, double value)
{
    const double span = scale.High - scale.Low;
    if (span <= 0)
        return area.left();
    const double fraction = std::clamp((value - scale.Low) / span, 0.0, 1.0);
    return area.left() + fraction * area.width();
}

void AddRowChart(TFreeRow &row, const QRectF &area, const TSummaryDataPoint *point, const TTableScale &scale,
                 bool withLimits)
{
    if (!point)
        return;
    const double middle = area.center().y();
    const double barHeight = area.height() * 0.6;
    const auto bar = [&](double value, const QColor &color) {
        if (!IsMeasValid(value))
            return;
        const double right = ScaleX(area, scale, value);
        row.Items.push_back({.Kind = TFreeItemKind::Rectangle,
                             .Rect = {area.left(), middle - barHeight / 2, right - area.left(), barHeight},
                             .Color = color,
                             .Fill = color,
                             .PenWidth = 0});
    };
    const auto vertical = [&](double value, const QColor &color, Qt::PenStyle style) {
        if (!IsMeasValid(value))
            return;
        const double x = ScaleX(area, scale, value);
        row.Items.push_back({.Kind = TFreeItemKind::Line,
                             .Rect = {x, area.top(), 0, area.height()},
                             .Color = color,
                             .PenWidth = 1,
                             .PenStyle = style});
    };
    // The order of these calls is the stacking order: the Min bar starts at the same left edge and
    // covers the Max bar up to Min, which leaves the Max colour showing between the two values.
    bar(point->GetMax(), RowChartMaxColor);
    bar(point->GetMin(), RowChartMinColor);
    vertical(point->GetAvg(), RowChartAverageColor, Qt::SolidLine);
    if (IsMeasValid(point->GetLast())) {
        const double x = ScaleX(area, scale, point->GetLast());
        row.Items.push_back({.Kind = TFreeItemKind::Ellipse,
                             .Rect = {x - 1.5, middle - 1.5, 3, 3},
                             .Color = Qt::black,
                             .Fill = Qt::black});
    }
    if (withLimits) {
        vertical(point->GetLowLimit(), Qt::black, Qt::DotLine);
        vertical(point->GetHighLimit(), Qt::black, Qt::DotLine);
    }
}

void AddScaleAxis(TFreeBlock &band, const QRectF &area, const TTableScale &scale)
{
    const double axisY = area.bottom();
    band.AddItem({.Kind = TFreeItemKind::Line, .Rect = {area.left(), axisY, area.width(), 0}, .Color = Qt::black});
    // Besides guarding the division below, this keeps the tick loop from running forever on a step
    // of zero.
    if (scale.Step <= 0 || scale.High <= scale.Low)
        return;
    // First multiple of Step inside the scale: Low 700 with Step 250 starts at 750. The small
    // tolerance keeps a Low that is itself a multiple from being rounded up a whole step by
    // floating-point error.
    const double first = std::ceil(scale.Low / scale.Step - 1e-9) * scale.Step;
    const double stepPixels = scale.Step / (scale.High - scale.Low) * area.width();
    // As many decimals as the step has (up to three); none for steps of ten
    // and more, where decimals only crowd the axis.
    int decimals = 0;
    while (scale.Step < 10 && decimals < 3 &&
           std::abs(scale.Step * std::pow(10, decimals) - std::round(scale.Step * std::pow(10, decimals))) > 1e-6)
        ++decimals;
    // Every n-th tick carries a label, as wide as the longest one needs
    // (about 4 pixels a character at this size), kept inside the axis.
    const double labelWidth =
        8 + 4.0 * std::max(QString::number(scale.Low, 'f', decimals).size(),
                           QString::number(scale.High, 'f', decimals).size());
    // With Low 700, High 3200, Step 250 and an area 200 wide, a step takes 20 pixels and a
    // four-digit label 24, so every second tick is labelled.
    const int labelEvery = std::max(1, static_cast<int>(std::ceil(labelWidth / std::max(stepPixels, 1e-6))));
    int index = 0;
    for (double tick = first; tick <= scale.High + 1e-9; tick += scale.Step, ++index) {
        const double x = ScaleX(area, scale, tick);
        band.AddItem({.Kind = TFreeItemKind::Line, .Rect = {x, axisY - 4, 0, 4}, .Color = Qt::black});
        for (int minor = 1; minor <= 9; ++minor) {
            const double value = tick + scale.Step * minor / 10;
            if (value > scale.High)
                break;
            const double mx = ScaleX(area, scale, value);
            band.AddItem({.Kind = TFreeItemKind::Line, .Rect = {mx, axisY - 2, 0, 2}, .Color = Qt::black});
        }
        if (index % labelEvery == 0)
            band.AddItem({.Rect = {std::clamp(x - labelWidth / 2, area.left(), area.right() - labelWidth),
                                   area.top(), labelWidth, area.height() - 4},
                          .Text = QString::number(tick, 'f', decimals),
                          .Font = {6},
                          .Align = Qt::AlignHCenter | Qt::AlignBottom});
    }
    // The minor ticks before the first labelled one.
    for (int minor = 1; minor <= 9; ++minor) {
        const double value = first - scale.Step * minor / 10;
        if (value < scale.Low)
            break;
        const double mx = ScaleX(area, scale, value);
        band.AddItem({.Kind = TFreeItemKind::Line, .Rect = {mx, axisY - 2, 0, 2}, .Color = Qt::black});
    }
}

bool LithiumRowOnBand(int row)
{
    return (row / 8) % 2 == 0;
}

} // namespace reports
