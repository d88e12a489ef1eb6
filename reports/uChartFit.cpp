#include "reports/uChartFit.h"

#include <qcustomplot.h>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace reports {

namespace {

void LayOut(QCustomPlot &chart, QSize band)
{
    chart.setViewport(QRect(QPoint(0, 0), band));
    QCPLayoutGrid *layout = chart.plotLayout();
    layout->setOuterRect(chart.viewport());
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
}

std::vector<QCPAxis *> ValueAxes(QCPAxisRect &rect)
{
    std::vector<QCPAxis *> axes;
    for (QCPAxis *axis : rect.axes(QCPAxis::atLeft | QCPAxis::atRight))
        if (axis->visible() && axis->tickLabels())
            axes.push_back(axis);
    return axes;
}

// A label's height plus half a line between neighbours.
double LabelPitch(const QCPAxis &axis)
{
    return QFontMetricsF(axis.tickLabelFont()).height() * 1.5;
}

void ThinTicks(QCPAxis &axis, double plotHeight)
{
    const int fit = std::max(2, int(plotHeight / LabelPitch(axis)) + 1);
    QSharedPointer<QCPAxisTicker> ticker = axis.ticker();
    if (!ticker || ticker.dynamicCast<QCPAxisTickerText>())
        return; // a text ticker's labels are the chart's own choice
    if (auto fixed = ticker.dynamicCast<QCPAxisTickerFixed>()) {
        const double steps = axis.range().size() / fixed->tickStep();
        if (steps + 1 <= fit)
            return;
        fixed->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
        fixed->setTickCount(fit - 1);
        return;
    }
    ticker->setTickCount(std::min(ticker->tickCount(), fit - 1));
}

// The row of a legend that sits in the main layout under or over a plot.
QCPLegend *LegendInRows(QCustomPlot &chart)
{
    QCPLegend *legend = chart.legend;
    if (!legend || !legend->visible() || legend->layout() != chart.plotLayout())
        return nullptr;
    return legend;
}

void SpreadLegend(QCPLegend &legend, double width)
{
    double widest = 1;
    for (int i = 0; i < legend.itemCount(); ++i)
        if (QCPAbstractLegendItem *item = legend.item(i))
            widest = std::max(widest, double(item->minimumOuterSizeHint().width()));
    const int columns = std::max(1, int(width / (widest + legend.columnSpacing())));
    if (columns <= 1 || legend.itemCount() <= 1)
        return;
    legend.setWrap(columns);
    legend.setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

double LowestPlotHeight(QCustomPlot &chart)
{
    double lowest = std::numeric_limits<double>::max();
    for (QCPAxisRect *rect : chart.axisRects())
        lowest = std::min(lowest, double(rect->rect().height()));
    return lowest;
}

} // namespace

void FitChartToBand(QCustomPlot &chart, QSize band)
{
    LayOut(chart, band);
    if (LowestPlotHeight(chart) < MinPlotHeight)
        if (QCPLegend *legend = LegendInRows(chart)) {
            SpreadLegend(*legend, band.width());
            LayOut(chart, band);
        }
    for (QCPAxisRect *rect : chart.axisRects())
        for (QCPAxis *axis : ValueAxes(*rect))
            ThinTicks(*axis, rect->rect().height());
    LayOut(chart, band);
}

double FittedChartHeight(QCustomPlot &chart, QSizeF band)
{
    double height = band.height();
    for (int round = 0; round < 4; ++round) {
        FitChartToBand(chart, QSizeF(band.width(), height).toSize());
        const double lowest = LowestPlotHeight(chart);
        if (lowest >= MinPlotHeight)
            break;
        height += std::ceil(MinPlotHeight - lowest);
    }
    return height;
}

std::vector<TPlotGeometry> PlotGeometry(QCustomPlot &chart)
{
    std::vector<TPlotGeometry> plots;
    for (QCPAxisRect *rect : chart.axisRects()) {
        TPlotGeometry plot;
        plot.Plot = rect->rect();
        for (QCPAxis *axis : ValueAxes(*rect)) {
            const QFontMetricsF metrics(axis->tickLabelFont());
            const QVector<double> ticks = axis->tickVector();
            const QVector<QString> labels = axis->tickVectorLabels();
            for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
                if (!axis->range().contains(ticks[i]))
                    continue;
                const double y = axis->coordToPixel(ticks[i]);
                const double width = metrics.horizontalAdvance(labels[i]);
                const double height = metrics.height();
                const double x = axis->axisType() == QCPAxis::atLeft
                                     ? plot.Plot.left() - axis->tickLabelPadding() - width
                                     : plot.Plot.right() + axis->tickLabelPadding();
                plot.TickLabels.emplace_back(x, y - height / 2, width, height);
            }
        }
        plots.push_back(std::move(plot));
    }
    return plots;
}

} // namespace reports
