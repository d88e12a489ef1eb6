#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/reporting/uGraphDetailRef.h"
#include "client/views/uSeriesColour.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

class QAction;
class QCheckBox;
class QCPGraph;
class QCustomPlot;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TErrorCodesList;
class TVirtualStringTree;

// The value a trend trace plots of each summary row; the number is the
// entry of the "Measurement:" drop-downs.
enum class TTrendKind { Instantaneous = 0, Average = 1, Min = 2, Max = 3 };
// "Instantaneous", "Average", "Min", "Max": a trace's DataType and its
// series' title.
std::string TrendKindName(TTrendKind kind);

// One loaded summary request: the rows of one input over a date range, its
// input record and its rows owned.
struct TSummarysContainer {
    TDateTime StartDate{};
    TDateTime EndDate{};
    std::int32_t DeviceInputId = 0;
    std::unique_ptr<TDeviceInput> DeviceInput;
    std::unique_ptr<TDeviceInputSummarys> Summarys = std::make_unique<TDeviceInputSummarys>();
};

// The colour of a new trend trace: up to 257 draws of red, green and blue
// (0..255 each); a draw is rejected when all three exceed 250 or when it
// lies within 16 red, 56 green and 16 blue of an existing colour (all
// three at once); the first kept, else the last draw.
QColor PickTrendColour(const std::vector<QColor> &existing, const TColourDraw &draw);

// The value axis of a trend chart: per trace its values (an empty series
// counts as 0) and whether its input is ohmic; the points of the min- and
// max-limit lines. Nothing when no trace has a point; else from 0 when
// every trace is ohmic and the smallest value is above 0, or 10 % below the
// smallest value, to 10 % above the largest.
struct TTrendAxisTrace {
    std::vector<double> Values;
    bool Ohmic = false;
};
struct TTrendAxisRange {
    double Lower = 0;
    double Upper = 0;
};
std::optional<TTrendAxisRange> TrendValueAxis(const std::vector<TTrendAxisTrace> &traces,
                                              const std::vector<double> &minLimit,
                                              const std::vector<double> &maxLimit);

// The chart's key of a date-time: seconds of the day number as a UTC
// time, so the axis shows the local date-times as stored.
double TrendChartKey(TDateTime time);

struct TTrendChartOptions {
    int Graph = 1;                                    // 1: has the "Help" tab; 2: has the close button "X"
    TColourDraw ColourDraw;                           // empty = DefaultColourDraw()
    std::function<std::string(int r3300Id)> SiteName; // legend "System"
    std::function<int(int r3300Id)> MonitorType;      // the model of the table's error hints
    const TErrorCodesList *ErrorCodes = nullptr;      // borrowed; outlives the chart
    bool DebugMode = false;                           // the table's date headers name the input
};

// One chart of the Graph by Trend page: page control "Graph"/"Tabular"
// (chart 1 also "Help"), the chart with its "Min Limit" and "Max Limit"
// lines, the legend panel ("Clear Graph", "Delete Selected", "Show Limits",
// "Show Points", legend tree), the table, the progress bar and (chart 2)
// the "X" button. Owns its trace list and listens to it: every notice
// rebuilds the table. The x axis holds the summaries' days. The legend's
// rows point at their traces. Window thread only.
class TTrendChart : public QWidget {
public:
    explicit TTrendChart(TTrendChartOptions options, QWidget *parent = nullptr);
    ~TTrendChart() override;

    TGraphDetailRefs &Traces() { return FTraces; }
    const TGraphDetailRefs &Traces() const { return FTraces; }
    int Graph() const { return FOptions.Graph; }

    // Both limit lines anew; every other series is taken off the chart.
    void ResetChart();
    // A trace of the request's rows of the kind, drawn, with its legend row.
    TGraphDetailRef &AddTrace(const TSummarysContainer &request, TTrendKind kind);
    // The traces whose DataChanged is set drawn anew, then the value axis,
    // the day ticks and the point markers.
    void DrawChangedTraces();
    void ScaleValueAxis();
    void ChooseAxisTitle();
    void ApplyPoints();
    // "Show Limits": the selected trace's float limits from its first to
    // its last summary (chart 1: each cut to its day).
    void ShowLimits();
    void DeleteSelected();
    void ClearGraph();
    void HighlightSeries(QCPGraph *series);
    // Selects and focuses the legend row, which highlights its trace.
    void SelectLegendRow(int index);
    // The selected legend row's trace index; -1 when none.
    int SelectedTraceIndex() const;
    // A click in the legend's "Colour" column: the dialog slot's colour for
    // the selected trace.
    void Recolour();
    void UndoZoom();
    void RebuildTable();

    QCPGraph *MinLimit() const { return FMinLimit; }
    QCPGraph *MaxLimit() const { return FMaxLimit; }

    QTabWidget *Pages = nullptr;
    QWidget *HelpPage = nullptr; // chart 1 only
    QWidget *GraphPage = nullptr;
    QWidget *TablePage = nullptr;
    QCustomPlot *Chart = nullptr;
    TVirtualStringTree *Legend = nullptr;
    TVirtualStringTree *Table = nullptr;
    QPushButton *ClearButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QCheckBox *ShowLimitsBox = nullptr;
    QCheckBox *ShowPointsBox = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QToolButton *CloseButton = nullptr; // chart 2 only
    // The chart's popup menu; the view connects them.
    QAction *SaveToFileAction = nullptr;
    QAction *ViewReportAction = nullptr;
    // After the buttons' Delete Selected and Clear Graph (not the Delete
    // key): the view's hide check and its actions.
    std::function<void()> OnButtonRemoved;
    // After any change of the traces: the view's actions.
    std::function<void()> OnTracesChanged;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TracesChanged(TObject *broadcaster, const std::string &message, TItem *data);
    void SetupChart();
    void SetupLegend();
    void SetupTable();
    void DrawTrace(TGraphDetailRef &trace);
    void FitDateAxis();
    void RemoveTrace(int index);
    void AfterRemoval();

    TTrendChartOptions FOptions;
    TGraphDetailRefs FTraces;
    QCPGraph *FMinLimit = nullptr;
    QCPGraph *FMaxLimit = nullptr;
    // Notices of the trace list are ignored while set: traces are being
    // filled or freed, the table is rebuilt once afterwards.
    bool FSuspendNotices = false;
    bool FSelectingRow = false;
    QPoint FChartPress;
};
