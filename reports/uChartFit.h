#pragma once

#include <QRectF>
#include <QString>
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

// A text of a chart and the box it was laid out in: Box is where the whole
// text is drawn, Room the rectangle of the element that holds it.
struct TChartText {
    QString Text;
    QRectF Box;
    QRectF Room;
};

// What one plot of a chart was laid out to, in the chart's pixels: the
// chart's own rectangle, the plot, the boxes of the tick labels of its side
// axes and of its bottom and top axes, the titles of its axes and of the chart (an empty box when
// hidden), and the names of the chart's legend (their room the legend's).
struct TPlotGeometry {
    QRectF Chart;
    QRectF Plot;
    std::vector<QRectF> TickLabels;       // of the left and right axes
    std::vector<QRectF> BottomTickLabels; // of the bottom and top axes
    std::vector<int> NumberedSideLabels;  // how many each side axis of numbers shows
    std::vector<TChartText> AxisTitles;
    TChartText Title;
    std::vector<TChartText> LegendTexts;
};

// Lays the chart out at the band's size: a legend column as wide as its
// widest name, a legend under the plot spread over as many columns as the
// width holds where the plot would otherwise fall under its least height
// (MinPlotHeight, or the length of a side axis's title), the value axes'
// ticks thinned to the plot's height, and any axis's ticks thinned further
// while their labels run into one another.
void FitChartToBand(QCustomPlot &chart, QSize band);

// The height a chart needs in a band of that size: the band's own, or as
// much more as keeps every plot at MinPlotHeight. Leaves the chart fitted
// to the band of that height.
double FittedChartHeight(QCustomPlot &chart, QSizeF band);

// The geometry of every plot of the chart as last laid out.
std::vector<TPlotGeometry> PlotGeometry(QCustomPlot &chart);

} // namespace reports
