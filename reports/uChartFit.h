#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <vector>

class QCustomPlot;

// Fits a report chart into the band it is printed in: the plot keeps a
// readable height and its value axes get no more ticks than their labels
// have room for. Used on the thread that owns the chart.
namespace reports {

// The least height of a plot on a page, in pixels at 96 dpi (25 mm).
inline constexpr double MinPlotHeight = 94;

// What one plot of a chart was laid out to: its rectangle and the boxes of
// the tick labels of its left and right axes, in the chart's pixels.
struct TPlotGeometry {
    QRectF Plot;
    std::vector<QRectF> TickLabels;
};

// Lays the chart out at the band's size, spreads a legend under the plot
// over as many columns as the width holds where the plot would otherwise
// fall under MinPlotHeight, and thins the value axes' ticks to the plot's
// height.
void FitChartToBand(QCustomPlot &chart, QSize band);

// The height a chart needs in a band of that size: the band's own, or as
// much more as keeps every plot at MinPlotHeight. Leaves the chart fitted
// to the band of that height.
double FittedChartHeight(QCustomPlot &chart, QSizeF band);

// The geometry of every plot of the chart as last laid out.
std::vector<TPlotGeometry> PlotGeometry(QCustomPlot &chart);

} // namespace reports
