#pragma once

#include <QColor>

// The line-chart look of the reports and their colour sequence. The
// formatting functions work on the chart passed in (call them from the
// thread that owns it); getNextColor may be called from any thread.

class QCustomPlot;

namespace reports {

// The report line-chart theme: grey axes and grids, dark grey texts, the
// right and top axes hidden, a bold left-aligned title (see ChartTitle),
// the legend below the plot, tick labels with "." whatever the locale.
// Settings that a QCustomPlot does not draw (the chart walls, the left
// axis's label size 40, the legend's white shadow) are kept as the chart's
// properties "leftAxisLabelsSize" and "legendShadowColor". No chart raises
// EAssertionFailed.
void FormatLineGraph(QCustomPlot *chart);

// The next of the ten line colours, starting with the first; after the
// tenth comes the first again. The position is one for the whole process
// and never reset.
QColor getNextColor();

// The legend in a column 96 pixels wide right of the plot, 30 pixels down
// from the top. No chart raises EAssertionFailed.
void positionLegend(QCustomPlot *chart);

// The theme's text colour, RGB(69, 68, 67).
inline constexpr QColor ReportTextColor{69, 68, 67};

} // namespace reports
