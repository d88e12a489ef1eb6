#pragma once

// Axis ranges from the data of a report or view chart (a QCustomPlot), and
// the chart's title element. Stateless apart from the chart passed in: call
// from the thread that owns the chart.

class QCPAxis;
class QCPTextElement;
class QCustomPlot;

namespace reports {

// Sets the axis to the data with a margin: 2.5 % of the data maximum (of the
// minimum when the maximum is below 0), at least 0.25; the maximum gets the
// margin, is rounded to one decimal (halves to even) and gets 0.1 more; the
// minimum loses the margin and is rounded. An empty axis takes both values;
// otherwise, unless forced, each end only moves outwards. Both ends are set
// in one step. No axis raises EAssertionFailed.
//
// A QCustomPlot axis cannot span 0 to 0, the state that marks an axis with
// no range yet: an axis is empty while it has the range of a new axis (0 to
// 5) and this function has not sized it. A range set by hand counts as one.
void SetChartAxis(QCPAxis *axis, bool force, double dataMin, double dataMax);

// Makes the axis empty again: the range of a new axis, not sized.
void ClearChartAxis(QCPAxis *axis);
bool IsChartAxisEmpty(const QCPAxis *axis);

// The smallest and largest value over every series of the chart that has
// points (gaps, NaN, left out); -1 and 1 when no series has one. No chart
// raises EAssertionFailed.
double FindMinOnChart(QCustomPlot *chart);
double FindMaxOnChart(QCustomPlot *chart);

// SetChartAxis on the left axis, forced, with the chart's smallest and
// largest value.
void AutoScaleYAxis(QCustomPlot *chart);

// The chart's title: a text element in the chart's top row, created empty
// (and its row inserted) on first use. No chart raises EAssertionFailed.
QCPTextElement *ChartTitle(QCustomPlot *chart);

// A hidden legend still takes its room in the chart's layout: charts whose
// legend is drawn apart (the bar charts' limit legends) take it out. A
// shown legend stays.
void TakeOutHiddenLegend(QCustomPlot &chart);

// A fixed-step axis keeps its step as the least: its labels thin out to a
// multiple of it where they would crowd. Another ticker is left as it is.
void LetTicksThinOut(QCPAxis &axis);

} // namespace reports
