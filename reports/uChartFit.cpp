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

// The boxes of the axis's tick labels within its range, as QCustomPlot
// lays them out: beside a value axis, centred on their ticks; under or over
// a key axis, centred on theirs, upright when turned a quarter.
std::vector<QRectF> TickLabelBoxes(QCPAxis &axis)
{
    std::vector<QRectF> boxes;
    const QFontMetricsF metrics(axis.tickLabelFont());
    const QVector<double> ticks = axis.tickVector();
    const QVector<QString> labels = axis.tickVectorLabels();
    const QRectF plot = axis.axisRect()->rect();
    const bool upright = std::abs(std::abs(axis.tickLabelRotation()) - 90) < 1;
    const double gap = axis.offset() + std::max(0, axis.tickLengthOut()) + axis.tickLabelPadding();
    for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
        if (!axis.range().contains(ticks[i]) || labels[i].isEmpty())
            continue;
        const double at = axis.coordToPixel(ticks[i]);
        const double length = metrics.horizontalAdvance(labels[i]);
        const double thickness = metrics.height();
        switch (axis.axisType()) {
        case QCPAxis::atLeft: boxes.emplace_back(plot.left() - gap - length, at - thickness / 2, length, thickness); break;
        case QCPAxis::atRight: boxes.emplace_back(plot.right() + gap, at - thickness / 2, length, thickness); break;
        case QCPAxis::atBottom:
        case QCPAxis::atTop: {
            const QSizeF size = upright ? QSizeF(thickness, length) : QSizeF(length, thickness);
            const double top = axis.axisType() == QCPAxis::atBottom ? plot.bottom() + gap : plot.top() - gap - size.height();
            boxes.emplace_back(at - size.width() / 2, top, size.width(), size.height());
            break;
        }
        }
    }
    return boxes;
}

bool Crowded(const std::vector<QRectF> &boxes)
{
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[i].intersects(boxes[j]))
                return true;
    return false;
}

std::vector<QCPAxis *> TickedAxes(QCPAxisRect &rect)
{
    std::vector<QCPAxis *> axes;
    for (QCPAxis *axis : rect.axes())
        if (axis->visible() && axis->tickLabels())
            axes.push_back(axis);
    return axes;
}

// The ticks an axis had before it was first fitted, so that each fit
// starts from the chart's own choice: a chart fitted low and then higher
// gets back the ticks that the lower fit thinned out. Owned by its axis.
class TChartTicks : public QObject {
public:
    explicit TChartTicks(QCPAxis &axis) : QObject(&axis) { Take(axis); }

    void Take(QCPAxis &axis)
    {
        Own = axis.ticker();
        Thinned.reset();
        Count = Own ? Own->tickCount() : 0;
        auto fixed = Own.dynamicCast<QCPAxisTickerFixed>();
        Strategy = fixed ? fixed->scaleStrategy() : QCPAxisTickerFixed::ssNone;
    }

    void Restore(QCPAxis &axis)
    {
        // A ticker the chart set since the last fit is its new choice.
        if (axis.ticker() != Own && (!Thinned || axis.ticker() != Thinned))
            Take(axis);
        if (!Own)
            return;
        axis.setTicker(Own);
        Own->setTickCount(Count);
        if (auto fixed = Own.dynamicCast<QCPAxisTickerFixed>())
            fixed->setScaleStrategy(Strategy);
    }

    QSharedPointer<QCPAxisTicker> Own;
    QSharedPointer<QCPAxisTicker> Thinned; // set by a fit in the place of Own
    int Count = 0;
    QCPAxisTickerFixed::ScaleStrategy Strategy = QCPAxisTickerFixed::ssNone;
};

TChartTicks &ChartTicks(QCPAxis &axis)
{
    for (QObject *child : axis.children())
        if (auto *ticks = dynamic_cast<TChartTicks *>(child))
            return *ticks;
    return *new TChartTicks(axis);
}

// One tick fewer than the axis shows, or every other label of a text
// ticker: for an axis whose labels still run into one another.
void ThinFurther(QCPAxis &axis)
{
    QSharedPointer<QCPAxisTicker> ticker = axis.ticker();
    if (!ticker)
        return;
    if (auto text = ticker.dynamicCast<QCPAxisTickerText>()) {
        auto thinned = QSharedPointer<QCPAxisTickerText>::create();
        bool keep = true;
        for (auto tick = text->ticks().cbegin(); tick != text->ticks().cend(); ++tick, keep = !keep)
            if (keep)
                thinned->addTick(tick.key(), tick.value());
        axis.setTicker(thinned);
        ChartTicks(axis).Thinned = thinned;
        return;
    }
    const int shown = std::max(2, int(TickLabelBoxes(axis).size()));
    if (auto fixed = ticker.dynamicCast<QCPAxisTickerFixed>())
        fixed->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    ticker->setTickCount(std::max(1, std::min(ticker->tickCount(), shown - 1) - 1));
}

// A value axis whose fixed step gives it fewer than two labels in its range
// (a step of 2.5 over values between 0.7 and 0.9) cannot be read: it gets
// the ticker's own steps, as many as the plot's height holds.
void LabelAtLeastTwice(QCPAxis &axis, double plotHeight, double pitch)
{
    if (!axis.ticker().dynamicCast<QCPAxisTickerFixed>() || TickLabelBoxes(axis).size() >= 2)
        return;
    auto steps = QSharedPointer<QCPAxisTicker>::create();
    steps->setTickCount(std::max(1, int(plotHeight / pitch)));
    axis.setTicker(steps);
    ChartTicks(axis).Thinned = steps;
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

// A legend in a column beside the plot is as wide as its widest name, so
// that no name runs out of it.
void WidenLegendColumn(QCustomPlot &chart)
{
    QCPLegend *legend = chart.legend;
    if (!legend || !legend->visible() || legend->layout() != chart.plotLayout() ||
        legend->maximumSize().width() >= QWIDGETSIZE_MAX)
        return;
    int widest = 0;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (QCPAbstractLegendItem *item = legend->item(i); item && item->visible())
            widest = std::max(widest, item->minimumOuterSizeHint().width());
    if (widest <= legend->maximumSize().width())
        return;
    legend->setMinimumSize(widest, legend->minimumSize().height());
    legend->setMaximumSize(widest, legend->maximumSize().height());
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

bool HasTitle(const QCPAxis &axis)
{
    return axis.visible() && !axis.label().trimmed().isEmpty();
}

// A plot is as high as its value axes' titles are long, and at least
// MinPlotHeight: a title runs along the plot's side, so a longer one would
// reach into the chart's title or out of the chart.
double LeastPlotHeight(QCPAxisRect &rect)
{
    double least = MinPlotHeight;
    for (QCPAxis *axis : rect.axes(QCPAxis::atLeft | QCPAxis::atRight))
        if (HasTitle(*axis))
            least = std::max(least, std::ceil(QFontMetricsF(axis->labelFont()).horizontalAdvance(axis->label())) + 4);
    return least;
}

// How much higher the lowest plot must be to reach its least height; 0 or
// less when every plot has room.
double MissingPlotHeight(QCustomPlot &chart)
{
    double missing = std::numeric_limits<double>::lowest();
    for (QCPAxisRect *rect : chart.axisRects())
        missing = std::max(missing, LeastPlotHeight(*rect) - rect->rect().height());
    return missing;
}

} // namespace

void FitChartToBand(QCustomPlot &chart, QSize band)
{
    for (QCPAxisRect *rect : chart.axisRects())
        for (QCPAxis *axis : rect->axes())
            ChartTicks(*axis).Restore(*axis);
    WidenLegendColumn(chart);
    LayOut(chart, band);
    if (MissingPlotHeight(chart) > 0)
        if (QCPLegend *legend = LegendInRows(chart)) {
            SpreadLegend(*legend, band.width());
            LayOut(chart, band);
        }
    for (QCPAxisRect *rect : chart.axisRects())
        for (QCPAxis *axis : ValueAxes(*rect))
            ThinTicks(*axis, rect->rect().height());
    LayOut(chart, band);
    for (QCPAxisRect *rect : chart.axisRects())
        for (QCPAxis *axis : ValueAxes(*rect))
            LabelAtLeastTwice(*axis, rect->rect().height(), LabelPitch(*axis));
    LayOut(chart, band);
    // Labels of differing widths, or a key axis's, may still crowd.
    for (int round = 0; round < 8; ++round) {
        bool crowded = false;
        for (QCPAxisRect *rect : chart.axisRects())
            for (QCPAxis *axis : TickedAxes(*rect))
                if (Crowded(TickLabelBoxes(*axis))) {
                    ThinFurther(*axis);
                    crowded = true;
                }
        if (!crowded)
            break;
        LayOut(chart, band);
    }
}

double FittedChartHeight(QCustomPlot &chart, QSizeF band)
{
    double height = band.height();
    for (int round = 0; round < 4; ++round) {
        FitChartToBand(chart, QSizeF(band.width(), height).toSize());
        const double missing = MissingPlotHeight(chart);
        if (missing <= 0)
            break;
        height += std::ceil(missing);
    }
    return height;
}

namespace {

// A horizontal text of a layout element, as QCustomPlot draws it: from the
// element's left, vertically centred.
QRectF TextBox(const QString &text, const QFont &font, QRectF room, Qt::Alignment align)
{
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    const double x = align & Qt::AlignLeft    ? room.left()
                     : align & Qt::AlignRight ? room.right() - size.width()
                                              : room.center().x() - size.width() / 2;
    return {QPointF(x, room.center().y() - size.height() / 2), size};
}

// An axis title runs along its side of the plot, centred on it, outside
// the axis's tick labels; a value axis's title is turned upright.
TChartText AxisTitle(QCPAxis &axis)
{
    const QFontMetricsF metrics(axis.labelFont());
    const double length = metrics.horizontalAdvance(axis.label());
    const double thickness = metrics.height();
    const QRectF plot = axis.axisRect()->rect();
    // The plot's margin on the axis's side ends with the axis's padding.
    const QMargins margins = axis.axisRect()->margins();
    const int margin = axis.axisType() == QCPAxis::atLeft    ? margins.left()
                       : axis.axisType() == QCPAxis::atRight ? margins.right()
                       : axis.axisType() == QCPAxis::atTop   ? margins.top()
                                                             : margins.bottom();
    const double outside = margin - axis.padding();
    QRectF box;
    switch (axis.axisType()) {
    case QCPAxis::atLeft: box = {plot.left() - outside, plot.center().y() - length / 2, thickness, length}; break;
    case QCPAxis::atRight:
        box = {plot.right() + outside - thickness, plot.center().y() - length / 2, thickness, length};
        break;
    case QCPAxis::atBottom:
        box = {plot.center().x() - length / 2, plot.bottom() + outside - thickness, length, thickness};
        break;
    case QCPAxis::atTop: box = {plot.center().x() - length / 2, plot.top() - outside, length, thickness}; break;
    }
    return {axis.label(), box, axis.axisRect()->outerRect()};
}

} // namespace

std::vector<TPlotGeometry> PlotGeometry(QCustomPlot &chart)
{
    std::vector<TPlotGeometry> plots;
    TChartText title;
    for (int i = 0; i < chart.plotLayout()->elementCount(); ++i)
        if (auto *text = qobject_cast<QCPTextElement *>(chart.plotLayout()->elementAt(i)); text && text->visible())
            title = {text->text(), TextBox(text->text(), text->font(), text->rect(), Qt::Alignment(text->textFlags())),
                     text->outerRect()};
    std::vector<TChartText> legendTexts;
    if (QCPLegend *legend = chart.legend; legend && legend->visible() && legend->layout())
        for (int i = 0; i < legend->itemCount(); ++i)
            if (auto *item = qobject_cast<QCPPlottableLegendItem *>(legend->item(i)); item && item->visible()) {
                const QString name = item->plottable()->name();
                const QRectF room(item->rect().left() + legend->iconSize().width() + legend->iconTextPadding(),
                                  item->rect().top(), 0, item->rect().height());
                legendTexts.push_back({name, TextBox(name, item->font(), room, Qt::AlignLeft), legend->rect()});
            }
    for (QCPAxisRect *rect : chart.axisRects()) {
        TPlotGeometry plot;
        plot.Chart = chart.viewport();
        plot.Plot = rect->rect();
        plot.Title = title;
        plot.LegendTexts = legendTexts;
        for (QCPAxis *axis : rect->axes())
            if (HasTitle(*axis))
                plot.AxisTitles.push_back(AxisTitle(*axis));
        for (QCPAxis *axis : ValueAxes(*rect))
            if (!axis->ticker().dynamicCast<QCPAxisTickerText>())
                plot.NumberedSideLabels.push_back(int(TickLabelBoxes(*axis).size()));
        for (QCPAxis *axis : TickedAxes(*rect)) {
            const std::vector<QRectF> boxes = TickLabelBoxes(*axis);
            const bool value = axis->orientation() == Qt::Vertical;
            (value ? plot.TickLabels : plot.BottomTickLabels).insert((value ? plot.TickLabels : plot.BottomTickLabels).end(),
                                                                  boxes.begin(), boxes.end());
        }
        plots.push_back(std::move(plot));
    }
    return plots;
}

} // namespace reports
