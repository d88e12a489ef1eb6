#pragma once

#include <QColor>

// The bar colours and their highlighted forms, the alternating row colour
// and the client's light line-chart look. Stateless: the colour functions
// from any thread, FormatEmptyLineChart from the thread that owns the chart.

class QCustomPlot;

namespace reports {

// A bar colour's highlighted form; a colour that is not a bar colour comes
// back unchanged. ConvertSelectedColorToColor is the exact inverse.
QColor ConvertColorToSelectedColor(const QColor &color);
QColor ConvertSelectedColorToColor(const QColor &color);

// White for an odd row, RGB(246, 246, 246) for an even one (0 is even).
QColor GetAlternateRowColor(int row);

// The colour's hue darkened, where it must be, until a line of it stands
// out from white paper (a contrast ratio of at least 3:1); a colour dark
// enough comes back unchanged.
QColor ReadableOnWhite(const QColor &color);

// The client's lighter line-chart look: the right and top axes hidden,
// light grey axes and grids, grey-brown tick labels with "." whatever the
// locale. No chart raises EAssertionFailed.
void FormatEmptyLineChart(QCustomPlot *chart);

} // namespace reports
