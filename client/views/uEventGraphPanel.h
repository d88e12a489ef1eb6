#pragma once

#include "client/reporting/uGraphDetailRef.h"
#include "client/views/uSeriesColour.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QCPGraph;
class QCustomPlot;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class TErrorCodesList;
class TVirtualNode;
class TVirtualStringTree;

struct TEventGraphPanelOptions {
    int Graph = 1;                                    // 1: has the "Help" tab (shown first); 2: has the close button "X"
    TColourDraw ColourDraw;                           // empty = DefaultColourDraw()
    std::function<std::string(int r3300Id)> SiteName; // legend "System" (the view passes TCvR3300GuiMgr's)
    std::function<int(int r3300Id)> MonitorType;      // 1 R3300, 2 R3302: the model of the table's error hints
    const TErrorCodesList *ErrorCodes = nullptr;      // borrowed; outlives the panel
};

// One graph of the Graph by Event page: page control "Graph"/"Tabular"
// (graph 1 also "Help"), chart, legend panel ("Clear Graph", "Delete
// Selected", "Show Limits", "Show Points", legend tree), table, progress bar
// and four limit lines. Owns its trace list and listens to it: a notice
// redraws only the traces whose DataChanged flag is set, converting their
// new readings (set as stored, from the server or a refresh) for display
// first. The chart's x axis holds seconds since each trace's header start.
// The legend's rows point at their traces. Window thread only.
class TEventGraphPanel : public QWidget {
public:
    explicit TEventGraphPanel(TEventGraphPanelOptions options, QWidget *parent = nullptr);
    ~TEventGraphPanel() override;

    TGraphDetailRefs &Traces();
    // A new trace of `readings` of `header` for `input` (the input the
    // caller found for the header): values converted for display by the
    // input's type, caption, series title, new colour, the trace's fields,
    // the readings (which draws them) and its legend row. The caller
    // attaches the job queue for real-time headers.
    TGraphDetailRef &AddTrace(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                              const TDeviceInputDataDetails &readings);
    void AfterPlotting();            // left-axis title, table columns + rows, Show Points
    void ResetZoom();
    void ResetEventChart();          // the four limit lines anew (graph 2: every series removed first)
    void ClearEventChart();          // "Clear Graph"
    void DeleteFromEventChart();     // "Delete Selected" (and the Delete key on the chart)
    void GroupSimilarReadingTypes();
    void SetupTable();
    void UpdateRowCount();
    void TogglePoints();
    void HighlightSeries(QCPGraph *series);
    // The "Show Limits" action: the limits of the selected trace's header,
    // converted by the type of the trace's own copy of its input; without
    // that copy nothing is drawn.
    void RunShowLimits();
    void SelectLegendRow(int index); // focus row: unchecks Show Limits, empties lines, highlights
    void Recolour();                 // swatch header click: the dialog slot's PickColour

    QCPGraph *MaxLimit() const;
    QCPGraph *MinLimit() const;
    QCPGraph *MaxWarning() const;
    QCPGraph *MinWarning() const;
    int Graph() const { return FOptions.Graph; }
    // The selected legend row's trace index; -1 when none.
    int SelectedTraceIndex() const;
    // How many times a trace's points were drawn since the panel was made.
    int RedrawCount() const { return FRedrawCount; }

    QTabWidget *Pages = nullptr;
    QWidget *HelpPage = nullptr; // graph 1 only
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
    QToolButton *CloseButton = nullptr; // graph 2 only, else nullptr
    // The chart's context menu (graph 2: the table's too); the view connects them.
    QAction *SaveToFileAction = nullptr;
    QAction *ViewReportAction = nullptr;
    QAction *ShowLimitsAction = nullptr;
    // After Delete Selected / Clear Graph: the view checks auto refresh and graph 2.
    std::function<void()> OnTracesRemoved;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TracesChanged(TObject *broadcaster, const std::string &message, TItem *data);
    void UpdateEventDataOnChart();
    void DrawTrace(TGraphDetailRef &trace);
    // The time axis from the start to the latest point of every trace.
    void FitTimeAxis();
    void SetupLegend();
    void SetupChart();
    void SetupTableView();
    void AddLegendRow(TGraphDetailRef &trace);
    void LegendRowFocused(int index);
    void RemoveTrace(int index);
    QCPGraph *NewLimitLine(const QString &name, Qt::PenStyle style);
    // The reading behind a table cell; nullptr past the trace's readings.
    const TDeviceInputDataDetail *TableReading(const TVirtualNode &node, int column) const;
    std::string ErrorModel(const TGraphDetailRef &trace) const;

    TEventGraphPanelOptions FOptions;
    TGraphDetailRefs FTraces;
    QCPGraph *FMinLimit = nullptr;
    QCPGraph *FMaxLimit = nullptr;
    QCPGraph *FMinWarning = nullptr;
    QCPGraph *FMaxWarning = nullptr;
    int FRedrawCount = 0;
    // Notices of the trace list are ignored while set: a trace is being
    // filled, drawn or freed.
    bool FSuspendDraw = false;
    // A frame zoomed in since the last reset.
    bool FZoomed = false;
    bool FSelectingRow = false;
    QPoint FChartPress;
    // Per trace of the table's columns: its measurement type.
    std::vector<int> FColumnTypes;
};
