/*
 * Plots events as coloured lines against the time since each event's start, with a legend and a
 * table of the same readings. A caller adds events through AddTrace and then calls AfterPlotting
 * once to rescale the value axis, label it and rebuild the table. FTraces is the shared state:
 * legend rows and table column pairs follow its order, so adding and removing must keep them in
 * step. Later changes to readings arrive as notices at TracesChanged, which redraws the flagged
 * traces unless FSuspendDraw is set. Four extra chart lines carry the limits and warnings of the
 * selected trace.
 */
#include "client/views/uEventGraphPanel.h"

#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uDataHeaderMode.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/foundation/uNotifier.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/views/uEventGraphOutputs.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace model;

namespace {

// These numbers must match the order of the captions that SetupLegend passes to SetColumns, since
// the text, paint and header-click callbacks pick their case by them.
constexpr int SwatchColumn = 0;
constexpr int InputColumn = 1;
constexpr int TypeColumn = 2;
constexpr int DateColumn = 3;
constexpr int SystemColumn = 4;
constexpr int TableColumnWidth = 120;
const QColor OddRowColour(246, 246, 246);

const char *const HelpText =
        "Select a system, then the blocks (tab \"Block\") or strings (tab \"String\") and the measurement type to "
        "plot.\n\nPick an event in the list of events and press \"Add to Graph 1\" or \"Add to Graph 2\": every "
        "checked input gets a trace of that event, drawn against the time since the event's start.\n\nSelect a "
        "trace in the legend to highlight it; \"Show Limits\" draws its limits and warnings, a click on the colour "
        "column's header recolours it. Drag a frame on the chart to zoom in.";

// The input's measurement type: DeviceType is its decimal text.
int InputType(const TDeviceInput *input)
{
    // A missing input gives 0, and so does text that doesn't start with a number, because atoi
    // reports no error.
    return input ? std::atoi(input->GetDeviceType().c_str()) : 0;
}

// Seconds from the header's start, to the millisecond: the elapsed-time axis.
double ElapsedSeconds(TDateTime start, TDateTime at)
{
    // Value counts days, so the difference is scaled to milliseconds, rounded, then divided down
    // to seconds. A reading a quarter of a day after the start gives 0.25 * 86400000 = 21600000,
    // hence 21600 s, shown as 06:00:00 on the axis. Rounding removes the noise that fractions of a
    // day leave in the last digits.
    return std::round((at.Value - start.Value) * 86400000.0) / 1000.0;
}

// Red sits in the lowest byte, the reverse of Qt's own QRgb order, so the number can't be handed
// to QColor directly. 33023 splits into red 255, green 128 and blue 0.
QColor FromRgbColour(platform::TRgbColour colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Inverse of FromRgbColour: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Alpha is
// dropped.
platform::TRgbColour ToRgbColour(const QColor &colour)
{
    return colour.red() + colour.green() * 256 + colour.blue() * 65536;
}

} // namespace

// Builds the widgets first, then wires the controls, then runs the Setup steps that fill them.
// FOptions.Graph decides the variant: 1 gets the Help page, 2 gets the close button and the
// context menu on the table.
TEventGraphPanel::TEventGraphPanel(TEventGraphPanelOptions options, QWidget *parent)
    : QWidget(parent), FOptions(std::move(options))
{
    // AddTrace hands this function on for each new series, so an empty one is replaced here, once,
    // instead of being checked there.
    if (!FOptions.ColourDraw)
        FOptions.ColourDraw = DefaultColourDraw();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    if (FOptions.Graph == 1) {
        HelpPage = new QWidget(Pages);
        auto *helpLayout = new QVBoxLayout(HelpPage);
        auto *help = new QLabel(QString::fromUtf8(HelpText), HelpPage);
        help->setWordWrap(true);
        help->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        helpLayout->addWidget(help);
        Pages->addTab(HelpPage, QStringLiteral("Help"));
    }

    GraphPage = new QWidget(Pages);
    auto *graphLayout = new QVBoxLayout(GraphPage);
    graphLayout->setContentsMargins(2, 2, 2, 2);
    Chart = new QCustomPlot(GraphPage);
    graphLayout->addWidget(Chart, 3);

    auto *legendPanel = new QWidget(GraphPage);
    auto *legendLayout = new QHBoxLayout(legendPanel);
    legendLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QVBoxLayout;
    ClearButton = new QPushButton(QStringLiteral("Clear Graph"), legendPanel);
    DeleteButton = new QPushButton(QStringLiteral("Delete Selected"), legendPanel);
    ShowLimitsBox = new QCheckBox(QStringLiteral("Show Limits"), legendPanel);
    ShowPointsBox = new QCheckBox(QStringLiteral("Show Points"), legendPanel);
    for (QWidget *control : {static_cast<QWidget *>(ClearButton), static_cast<QWidget *>(DeleteButton),
                             static_cast<QWidget *>(ShowLimitsBox), static_cast<QWidget *>(ShowPointsBox)})
        buttons->addWidget(control);
    buttons->addStretch();
    legendLayout->addLayout(buttons);
    Legend = new TVirtualStringTree(legendPanel);
    legendLayout->addWidget(Legend, 1);
    legendPanel->setFixedHeight(110);
    graphLayout->addWidget(legendPanel);
    Pages->addTab(GraphPage, QStringLiteral("Graph"));

    TablePage = new QWidget(Pages);
    auto *tableLayout = new QVBoxLayout(TablePage);
    tableLayout->setContentsMargins(2, 2, 2, 2);
    Table = new TVirtualStringTree(TablePage);
    tableLayout->addWidget(Table);
    Pages->addTab(TablePage, QStringLiteral("Tabular"));

    // The progress bar (and graph 2's close button) sit on the tabs' row.
    auto *corner = new QWidget(Pages);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 4, 0);
    ProgressBar = new QProgressBar(corner);
    ProgressBar->setFixedWidth(200);
    ProgressBar->setMaximumHeight(16);
    ProgressBar->setVisible(false);
    cornerLayout->addWidget(ProgressBar);
    if (FOptions.Graph == 2) {
        CloseButton = new QToolButton(corner);
        CloseButton->setText(QStringLiteral("X"));
        CloseButton->setAutoRaise(true);
        cornerLayout->addWidget(CloseButton);
    }
    Pages->setCornerWidget(corner, Qt::TopRightCorner);

    // The check box and the action are two controls for one state, and each handler copies its
    // state to the other. They listen to clicked and triggered, which setChecked doesn't emit, so
    // the copying can't bounce back and forth. Code that calls setChecked must therefore call
    // RunShowLimits itself if the lines are to follow.
    ShowLimitsAction = new QAction(QStringLiteral("Show Limits"), this);
    ShowLimitsAction->setCheckable(true);
    ShowLimitsAction->setEnabled(false);
    // Both controls start disabled because no legend row is selected yet; the selectionChanged
    // handler in SetupLegend turns them on.
    ShowLimitsBox->setEnabled(false);
    connect(ShowLimitsBox, &QCheckBox::clicked, this, [this](bool checked) {
        ShowLimitsAction->setChecked(checked);
        RunShowLimits();
    });
    connect(ShowLimitsAction, &QAction::triggered, this, [this](bool checked) {
        ShowLimitsBox->setChecked(checked);
        RunShowLimits();
    });
    connect(ShowPointsBox, &QCheckBox::clicked, this, [this] { TogglePoints(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearEventChart(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteFromEventChart(); });

    SaveToFileAction = new QAction(QStringLiteral("Save to File"), this);
    ViewReportAction = new QAction(QStringLiteral("View Report"), this);
    Chart->addAction(SaveToFileAction);
    Chart->addAction(ViewReportAction);
    Chart->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (FOptions.Graph == 2) {
        Table->addAction(SaveToFileAction);
        Table->addAction(ViewReportAction);
        Table->setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    SetupChart();
    SetupLegend();
    SetupTableView();
    SetupTable();
    // Creates the four limit lines. RunShowLimits uses them without a null check, so this has to
    // happen before a user can reach the controls.
    ResetEventChart();
    // Registered last, once the chart, legend and table that a notice may touch are set up. The
    // destructor must pass the same list, owner and method to take it off again.
    TNotifier::AddListener(&FTraces, this, TNotificationEvent::Of<&TEventGraphPanel::TracesChanged>(this));
}

TEventGraphPanel::~TEventGraphPanel()
{
    // Comes off first, so that clearing the traces below can't call back into a panel that is
    // being taken apart.
    TNotifier::RemListener(&FTraces, this, TNotificationEvent::Of<&TEventGraphPanel::TracesChanged>(this));
    // The traces go before the chart that holds their series, the legend
    // rows that point at them before the traces.
    FSuspendDraw = true;
    Legend->Clear();
    FTraces.Clear();
}

TGraphDetailRefs &TEventGraphPanel::Traces()
{
    return FTraces;
}

// FormatEmptyLineChart runs first, so the settings after it have the last word on background,
// legend, axes and labels.
void TEventGraphPanel::SetupChart()
{
    reports::FormatEmptyLineChart(Chart);
    Chart->setBackground(Qt::white);
    Chart->legend->setVisible(false);
    Chart->yAxis2->setVisible(false);
    Chart->xAxis->setLabel(QStringLiteral("Time"));
    Chart->yAxis->setLabel(QStringLiteral("Value"));
    Chart->xAxis->setTickLabelRotation(90);
    // Elapsed seconds as hours, minutes and seconds; hours go on past 24.
    auto ticker = QSharedPointer<QCPAxisTickerTime>::create();
    ticker->setTimeFormat(QStringLiteral("%h:%m:%s"));
    Chart->xAxis->setTicker(ticker);
    // One minute is the range of an empty chart; FitTimeAxis falls back to the same 60 seconds.
    Chart->xAxis->setRange(0, 60);
    Chart->setSelectionRectMode(QCP::srmZoom);
    Chart->selectionRect()->setPen(QPen(Qt::black));
    Chart->selectionRect()->setBrush(Qt::NoBrush);
    // After the chart's own zoom: a frame dragged leftwards undoes it.
    connect(Chart->selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect &, QMouseEvent *event) {
        // FChartPress holds where the button went down. Pressing at x = 300 and releasing at x =
        // 120 resets the zoom; releasing at x = 420 keeps it and sets FZoomed, which stops
        // UpdateEventDataOnChart from refitting the time axis.
        if (event->position().toPoint().x() < FChartPress.x())
            ResetZoom();
        else
            FZoomed = true;
    });
    // The Delete key reaches eventFilter only while the chart has the keyboard focus, so a click
    // has to be able to give it that.
    Chart->setFocusPolicy(Qt::ClickFocus);
    Chart->installEventFilter(this);

    // A press and release in one place over a series selects it; the zoom
    // frame keeps the chart's own click signals from coming.
    connect(Chart, &QCustomPlot::mousePress, this, [this](QMouseEvent *event) {
        FChartPress = event->position().toPoint();
    });
    connect(Chart, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *event) {
        const QPoint at = event->position().toPoint();
        // The length is the sum of the horizontal and vertical moves: 2 across and 1 down still
        // counts as a click, 2 across and 2 down is taken as a drag.
        if (event->button() != Qt::LeftButton || (at - FChartPress).manhattanLength() > 3)
            return;
        // With false, plottableAt also returns series that aren't selectable. A limit line can be
        // hit as well, but it belongs to no trace, so the loop finds no match and the selection
        // stays as it is.
        auto *series = qobject_cast<QCPGraph *>(Chart->plottableAt(at, false));
        for (int index = 0; series && index < FTraces.Count(); ++index)
            if (FTraces.GetItem(index)->Series() == series) {
                SelectLegendRow(index);
                return;
            }
    });
}

// Sets up the legend as a view on the traces: a row stores a pointer to its trace, and the
// callbacks read the texts and colour from it when they are asked for. A row must therefore be
// gone before its trace is.
void TEventGraphPanel::SetupLegend()
{
    Legend->SetNodeDataSize(sizeof(TGraphDetailRef *));
    Legend->SetColumns({QString(), QStringLiteral("Input"), QStringLiteral("Type"), QStringLiteral("Date"),
                        QStringLiteral("System")});
    Legend->setRootIsDecorated(false);
    Legend->setSelectionBehavior(QAbstractItemView::SelectRows);
    Legend->setSelectionMode(QAbstractItemView::SingleSelection);
    Legend->header()->resizeSection(SwatchColumn, 18);
    Legend->header()->setSectionResizeMode(SwatchColumn, QHeaderView::Fixed);
    Legend->header()->resizeSection(InputColumn, 200);
    Legend->header()->resizeSection(TypeColumn, 70);
    Legend->header()->resizeSection(DateColumn, 120);
    Legend->header()->resizeSection(SystemColumn, 280);
    Legend->SetAutoSizeIndex(SystemColumn);
    Legend->header()->setSectionResizeMode(SwatchColumn, QHeaderView::Fixed);
    Legend->SetHeaderClickable(true);

    Legend->OnGetText = [this](TVirtualStringTree &tree, TVirtualNode &node, int column) -> QString {
        const auto *trace = tree.NodeData<TGraphDetailRef *>(node);
        if (!trace)
            return {};
        switch (column) {
        case InputColumn: return QString::fromStdString(trace->DataSourceDescription());
        case TypeColumn: return QString::fromStdString(DataTypeTranslated(trace->DataType()));
        case DateColumn: return QString::fromStdString(DisplayDateTime(trace->StartDate()));
        case SystemColumn:
            return FOptions.SiteName ? QString::fromStdString(FOptions.SiteName(trace->R3300ID())) : QString();
        default: return {};
        }
    };
    Legend->OnAfterCellPaint = [](TVirtualStringTree &tree, QPainter &painter, TVirtualNode &node, int column,
                                  const QRect &cell) {
        const auto *trace = tree.NodeData<TGraphDetailRef *>(node);
        // The colour comes from the trace at paint time, so after a change of colour a repaint of
        // the viewport is enough.
        if (column == SwatchColumn && trace && trace->Series())
            painter.fillRect(cell.adjusted(1, 1, -1, -1), trace->GetColor());
    };
    Legend->OnHeaderClick = [this](TVirtualStringTree &, const TVirtualStringTree::THeaderClickInfo &info) {
        if (info.Column == SwatchColumn && info.Button == Qt::LeftButton)
            Recolour();
    };
    connect(Legend->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const bool selected = SelectedTraceIndex() >= 0;
        ShowLimitsBox->setEnabled(selected);
        ShowLimitsAction->setEnabled(selected);
    });
    connect(Legend->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // SelectLegendRow sets FSelectingRow while it moves the current row and then calls
                // LegendRowFocused itself; without this check the work would be done twice.
                if (FSelectingRow || !current.isValid())
                    return;
                if (TVirtualNode *node = Legend->NodeOfIndex(current))
                    LegendRowFocused(node->Index());
            });
}

// Appends at the end of the root rows, just as AddTrace appends to FTraces. Row n standing for
// trace n is what lets SelectedTraceIndex, SelectLegendRow and RemoveTrace use one index for both.
void TEventGraphPanel::AddLegendRow(TGraphDetailRef &trace)
{
    TVirtualNode *node = Legend->AddChild(nullptr);
    Legend->SetNodeData(*node, &trace);
}

// A limit line is an ordinary graph of the chart, so loops over the chart's graphs meet it too. It
// holds no points and stays red until RunShowLimits draws it in a trace's colour.
QCPGraph *TEventGraphPanel::NewLimitLine(const QString &name, Qt::PenStyle style)
{
    QCPGraph *line = Chart->addGraph();
    line->setName(name);
    line->setPen(QPen(QBrush(Qt::red), 1, style));
    return line;
}

// Replaces the four limit lines with new, empty ones. Pointers to the old lines are dead
// afterwards, since removeGraph deletes the graph.
void TEventGraphPanel::ResetEventChart()
{
    for (QCPGraph **line : {&FMinLimit, &FMaxLimit, &FMinWarning, &FMaxWarning}) {
        if (*line)
            Chart->removeGraph(*line);
        *line = nullptr;
    }
    if (FOptions.Graph == 2) {
        // Every series goes; a trace still on the graph keeps its own.
        for (int index = Chart->graphCount() - 1; index >= 0; --index) {
            QCPGraph *series = Chart->graph(index);
            bool traced = false;
            for (const TGraphDetailRef *trace : FTraces.Records())
                traced = traced || trace->Series() == series;
            if (!traced)
                Chart->removeGraph(series);
        }
    }
    FMinLimit = NewLimitLine(QStringLiteral("Min Limit"), Qt::DashDotDotLine);
    FMaxLimit = NewLimitLine(QStringLiteral("Max Limit"), Qt::DashDotDotLine);
    FMinWarning = NewLimitLine(QStringLiteral("Min Warning"), Qt::DashDotLine);
    FMaxWarning = NewLimitLine(QStringLiteral("Max Warning"), Qt::DashDotLine);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Adds one event as a series, a trace and a legend row, and draws it. The table, value axis label
// and point markers are left to AfterPlotting, which the caller runs after its last AddTrace. The
// returned reference stays owned by FTraces.
TGraphDetailRef &TEventGraphPanel::AddTrace(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                                            const TDeviceInputDataDetails &readings)
{
    const int type = InputType(&input);
    const std::string caption = input.GetDeviceName() + " " + GetHeadlessName(type);
    const std::string &mode = header.GetMode();
    // A header without a mode passes the zero character on, because front() must not be called on
    // an empty string.
    const std::string modeText = DataHeaderModeToString(mode.empty() ? '\0' : mode.front());
    const std::string title = caption + ": " + input.GetDisplayName() + ", " + modeText + "(" +
                              DisplayDateTime(header.GetStartDate()) + ")";

    // Picked before the new trace joins FTraces, so the choice is made against the traces already
    // on the graph.
    const QColor colour = GetSeriesColor(FTraces, FOptions.ColourDraw);
    QCPGraph *series = Chart->addGraph();
    series->setName(QString::fromStdString(title));
    series->setPen(QPen(colour, 1));

    TGraphDetailRef &trace = *FTraces.Add();
    trace.SetMeasurementType(input.GetDisplayName());
    trace.SetDataSourceDescription(caption);
    trace.SetDataType(modeText);
    trace.SetStartDate(header.GetStartDate());
    // An event without readings has no last one, and its end date is then left unset.
    if (const TDeviceInputDataDetail *last = readings.GetLast())
        trace.SetEndDate(last->GetRecordedTime());
    trace.SetDeviceInputHeaderID(header.GetDeviceInputDataHeaderID());
    trace.SetDeviceInputID(header.GetDeviceInputID());
    trace.SetR3300ID(input.GetR3300ID());
    trace.SetSeries(series);
    trace.SetDeviceInput(&input);
    trace.SetDataHeader(header);
    // Storing the readings and clearing the changed flag can both notify TracesChanged. With the
    // flag up those notices are ignored; otherwise each would start another draw with its own
    // rescale.
    FSuspendDraw = true;
    trace.SetDataDetails(readings);
    AddLegendRow(trace);
    // Drawn here without the rescale: AfterPlotting rescales once for every
    // trace added, not once per trace over every series.
    DrawTrace(trace);
    FSuspendDraw = false;
    Chart->replot(QCustomPlot::rpQueuedReplot);
    return trace;
}

// The arguments aren't needed: UpdateEventDataOnChart finds what changed through the DataChanged
// flag of each trace.
void TEventGraphPanel::TracesChanged(TObject * /*broadcaster*/, const std::string & /*message*/, TItem * /*data*/)
{
    if (!FSuspendDraw)
        UpdateEventDataOnChart();
}

// Redraws the traces flagged as changed and returns without touching axes or table if there were
// none. A flagged trace without a series is passed over and keeps its flag.
void TEventGraphPanel::UpdateEventDataOnChart()
{
    // Clearing a trace's flag notifies again: that notice finds nothing new.
    FSuspendDraw = true;
    bool drawn = false;
    for (TGraphDetailRef *trace : FTraces.Records())
        if (trace->DataChanged() && trace->Series()) {
            DrawTrace(*trace);
            drawn = true;
        }
    FSuspendDraw = false;
    if (!drawn)
        return;
    // A growing real-time trace stays in sight unless the operator zoomed.
    if (!FZoomed)
        FitTimeAxis();
    reports::AutoScaleYAxis(Chart);
    // New readings can make a trace longer than the table. The columns stay as they are, so the
    // row count is all that needs adjusting.
    if (Table->ColumnCount() > 0)
        UpdateRowCount();
    Table->viewport()->update();
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Rebuilds the whole series from the stored readings rather than appending to it. The trace needs
// its series, header and input by now: the start date places the points in time, and the input's
// type selects the conversion.
void TEventGraphPanel::DrawTrace(TGraphDetailRef &trace)
{
    // Readings stay as stored (temperatures in Celsius), from the server or
    // a refresh alike; the points and the table show them converted.
    const int type = InputType(trace.DeviceInput());
    const TDeviceInputDataDetails &readings = trace.DataDetails();
    const TDateTime start = trace.DataHeader().GetStartDate();
    QVector<QCPGraphData> points;
    points.reserve(readings.Count());
    bool sorted = true;
    for (const TDeviceInputDataDetail *reading : readings.Records()) {
        const double value = reading->GetValue();
        // An invalid reading gets no point, so the line runs straight from the reading before it
        // to the one after. The table still has a row for it.
        if (!IsValidMeasurement(value))
            continue;
        const double key = ElapsedSeconds(start, reading->GetRecordedTime());
        // Tells the container whether it may skip sorting. Keys 0, 10, 10 count as sorted, while
        // 0, 10, 5 fail at the third point and make set() sort them. FitTimeAxis relies on that
        // order.
        sorted = sorted && (points.isEmpty() || points.constLast().key <= key);
        points.append(QCPGraphData(key, ConvertValue(type, value)));
    }
    trace.Series()->data()->set(points, sorted);
    // Marks the trace as drawn; left set, the flag would have it redrawn at the next notice.
    trace.SetDataChanged(false);
    ++FRedrawCount;
}

// Finishes a batch of AddTrace calls. SetupTable gives the new traces their columns, and
// TogglePoints gives their series the marker style that the Show Points box currently asks for.
void TEventGraphPanel::AfterPlotting()
{
    reports::AutoScaleYAxis(Chart);
    GroupSimilarReadingTypes();
    SetupTable();
    TogglePoints();
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Fits the time axis from zero to the end of the longest trace: series ending at 45 s and 130 s
// give 0 to 130. Points are sorted by key, so the last one holds the latest time. If no series has
// a point after second 0, the range is 60 seconds.
void TEventGraphPanel::FitTimeAxis()
{
    double last = 0;
    for (const TGraphDetailRef *trace : FTraces.Records())
        if (trace->Series() && !trace->Series()->data()->isEmpty())
            last = std::max(last, (trace->Series()->data()->constEnd() - 1)->key);
    Chart->xAxis->setRange(0, last > 0 ? last : 60);
}

void TEventGraphPanel::ResetZoom()
{
    // Cleared so that the time axis follows growing traces again.
    FZoomed = false;
    FitTimeAxis();
    reports::AutoScaleYAxis(Chart);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Takes a trace off the chart, the legend and the list; the index must be valid. Callers set
// FSuspendDraw and wrap the call in BeginUpdate and EndUpdate, then bring the table up to date
// themselves.
void TEventGraphPanel::RemoveTrace(int index)
{
    TGraphDetailRef *trace = FTraces.GetItem(index);
    // removeGraph deletes the series, so the trace's pointer to it must not be used from here on.
    if (trace->Series())
        Chart->removeGraph(trace->Series());
    // The row first: while it goes, the legend may still read its trace.
    Legend->DeleteNode(Legend->RootChild(index));
    FTraces.Delete(index);
}

void TEventGraphPanel::ClearEventChart()
{
    FSuspendDraw = true;
    FTraces.BeginUpdate();
    // Removes from the end, so the indexes of the remaining rows and traces don't shift.
    while (FTraces.Count() > 0)
        RemoveTrace(FTraces.Count() - 1);
    FTraces.EndUpdate();
    FSuspendDraw = false;
    Legend->Clear();
    ResetEventChart();
    ShowLimitsBox->setChecked(false);
    ShowLimitsAction->setChecked(false);
    // With no traces left this leaves the table without columns and rows.
    SetupTable();
    Chart->replot(QCustomPlot::rpQueuedReplot);
    if (OnTracesRemoved)
        OnTracesRemoved();
}

// Removes the trace of the selected legend row, and does nothing without a selection. Both the
// button and the Delete key on the chart end up here.
void TEventGraphPanel::DeleteFromEventChart()
{
    const int index = SelectedTraceIndex();
    if (index < 0)
        return;
    TGraphDetailRef &trace = *FTraces.GetItem(index);
    // RunShowLimits gives the lines it draws the colour of their trace, and that colour is the one
    // link between them. If it matches, the limits on show are taken to be those of the trace
    // being deleted.
    if (trace.Series() && FMaxLimit->pen().color() == trace.GetColor()) {
        FMaxLimit->data()->clear();
        FMinLimit->data()->clear();
        ShowLimitsBox->setChecked(false);
        ShowLimitsAction->setChecked(false);
    }
    FSuspendDraw = true;
    FTraces.BeginUpdate();
    RemoveTrace(index);
    FTraces.EndUpdate();
    FSuspendDraw = false;
    if (FTraces.Count() == 0)
        ResetEventChart();
    GroupSimilarReadingTypes();
    SetupTable();
    Chart->replot(QCustomPlot::rpQueuedReplot);
    if (OnTracesRemoved)
        OnTracesRemoved();
}

// Labels the value axis when all traces share a unit and blanks it when they don't. Units are
// compared, not types, so different types measured in the same unit still get a label, worded
// after the first trace's type. With no traces the label stays as it was.
void TEventGraphPanel::GroupSimilarReadingTypes()
{
    if (FTraces.Count() == 0)
        return;
    const int first = InputType(FTraces.GetItem(0)->DeviceInput());
    bool same = true;
    for (const TGraphDetailRef *trace : FTraces.Records())
        same = same && DeviceTypeToUnit(InputType(trace->DeviceInput())) == DeviceTypeToUnit(first);
    Chart->yAxis->setLabel(same ? QString::fromStdString(GetMeasurementTypeAndSymbol(first)) : QString());
}

// Installs the callbacks that supply the table's cells on demand. Each trace owns two columns, the
// even one for time and the odd one for value, so column / 2 is the trace: column 5 shows the
// values of trace 2.
void TEventGraphPanel::SetupTableView()
{
    Table->OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) -> QString {
        const TDeviceInputDataDetail *reading = TableReading(node, column);
        if (!reading)
            return {};
        if (column % 2 == 0) {
            return QString::fromStdString(TableDateTime(reading->GetRecordedTime()));
        }
        // Uses the type that SetupTable noted for this column pair. The conversion is the one
        // DrawTrace applies, so the table and the chart agree.
        const int type = FColumnTypes[column / 2];
        return QString::fromStdString(FormatMeasurementValue(type, "", ConvertValue(type, reading->GetValue())));
    };
    Table->OnGetHint = [this](TVirtualStringTree &, TVirtualNode &node, int column) -> QString {
        const TDeviceInputDataDetail *reading = TableReading(node, column);
        // A hint is given just for a value cell whose reading is invalid: the value then stands
        // for an error code, which is looked up for the monitor's model.
        if (!reading || column % 2 == 0 || IsValidMeasurement(reading->GetValue()) || !FOptions.ErrorCodes)
            return {};
        const TGraphDetailRef &trace = *FTraces.GetItem(column / 2);
        const std::string code = GetErrorCode(FColumnTypes[column / 2], reading->GetValue());
        return QString::fromStdString(FOptions.ErrorCodes->GetErrorDescription(ErrorModel(trace), code));
    };
    Table->OnBeforeCellPaint = [](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int,
                                  const QRect &cell) {
        if (node.Index() % 2 == 1)
            painter.fillRect(cell, OddRowColour);
    };
    Table->OnAfterCellPaint = [](TVirtualStringTree &, QPainter &painter, TVirtualNode &, int column,
                                 const QRect &cell) {
        // Draws the divider after the value column, which sets each time and value pair apart from
        // the next.
        if (column % 2 == 1) {
            painter.setPen(Qt::black);
            painter.drawLine(cell.topRight(), cell.bottomRight());
        }
    };
}

// Rebuilds the columns from FTraces. It must run after traces are added or removed, because the
// columns and FColumnTypes are matched to traces by position.
void TEventGraphPanel::SetupTable()
{
    QStringList headers;
    FColumnTypes.clear();
    for (const TGraphDetailRef *trace : FTraces.Records()) {
        headers << QStringLiteral("Date Time") << QString::fromStdString(trace->DataSourceDescription());
        FColumnTypes.push_back(InputType(trace->DeviceInput()));
    }

    // The rows go before the columns are exchanged and come back through UpdateRowCount, so no row
    // stands against a half-built set of columns.
    Table->SetRootNodeCount(0);
    Table->SetColumns(headers);
    Table->setRootIsDecorated(false);
    Table->header()->setSectionsMovable(false);
    Table->header()->setSectionsClickable(false);
    for (int column = 0; column < headers.size(); ++column) {
        Table->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        Table->header()->resizeSection(column, TableColumnWidth);
    }
    UpdateRowCount();
}

// Finds the reading behind a cell, or null for a cell to be left blank. With traces of 10 and 4
// readings the table has 10 rows, and row 7 is null in the second trace's columns.
const TDeviceInputDataDetail *TEventGraphPanel::TableReading(const TVirtualNode &node, int column) const
{
    const int traceIndex = column / 2;
    // Both limits are checked because FTraces and the columns can differ in length for a while,
    // for example between AddTrace and the SetupTable call in AfterPlotting.
    if (traceIndex >= FTraces.Count() || traceIndex >= static_cast<int>(FColumnTypes.size()))
        return nullptr;
    const TDeviceInputDataDetails &readings = FTraces.GetItem(traceIndex)->DataDetails();
    if (node.Index() >= readings.Count())
        return nullptr;
    return static_cast<const TDeviceInputDataDetail *>(readings.GetItem(node.Index()));
}

// The longest trace sets the number of rows; shorter ones leave blank cells at the bottom. A table
// without columns gets no rows.
void TEventGraphPanel::UpdateRowCount()
{
    int rows = 0;
    for (const TGraphDetailRef *trace : FTraces.Records())
        rows = std::max(rows, trace->DataDetails().Count());
    Table->SetRootNodeCount(Table->ColumnCount() > 0 ? rows : 0);
}

// Reads the box instead of taking an argument, so AfterPlotting can call it to bring new series in
// line. The limit lines belong to no trace and get no markers.
void TEventGraphPanel::TogglePoints()
{
    const QCPScatterStyle style(ShowPointsBox->isChecked() ? QCPScatterStyle::ssSquare : QCPScatterStyle::ssNone, 2);
    for (const TGraphDetailRef *trace : FTraces.Records())
        if (trace->Series())
            trace->Series()->setScatterStyle(style);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Draws the given series 3 wide and the other graphs, limit lines included, 1 wide. A null series
// takes the highlight off all of them and leaves the tooltip unchanged.
void TEventGraphPanel::HighlightSeries(QCPGraph *series)
{
    for (int index = 0; index < Chart->graphCount(); ++index) {
        QCPGraph *graph = Chart->graph(index);
        QPen pen = graph->pen();
        pen.setWidth(graph == series ? 3 : 1);
        graph->setPen(pen);
    }
    if (series)
        Chart->setToolTip(series->name());
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Brings the limit lines in line with the check box and the selected row. All four are emptied
// first, so with the box off or nothing selected the call simply hides them.
void TEventGraphPanel::RunShowLimits()
{
    for (QCPGraph *line : {FMinLimit, FMaxLimit, FMinWarning, FMaxWarning})
        line->data()->clear();
    const int index = SelectedTraceIndex();
    if (ShowLimitsBox->isChecked() && index >= 0) {
        const TGraphDetailRef &trace = *FTraces.GetItem(index);
        const TDeviceInputDataDetail *last = trace.DataDetails().GetLast();
        // The trace's own copy of its input converts the limits: the view's
        // lists may no longer hold it, and without an input no line is drawn.
        const TDeviceInput *input = trace.DeviceInput();
        if (last && input) {
            const TDeviceInputDataHeader &header = trace.DataHeader();
            // The lines run from 0 to the time of the last reading, so they span the trace and not
            // the whole axis.
            const double end = ElapsedSeconds(header.GetStartDate(), last->GetRecordedTime());
            const int type = InputType(input);
            const std::pair<QCPGraph *, double> limits[] = {{FMinLimit, header.GetLowLimit()},
                                                            {FMaxLimit, header.GetHighLimit()},
                                                            {FMinWarning, header.GetLowWarning()},
                                                            {FMaxWarning, header.GetHighWarning()}};
            for (const auto &[line, limit] : limits) {
                // A limit that isn't a valid measurement gets no line, and its pen keeps the
                // colour it had.
                if (!IsValidMeasurement(limit))
                    continue;
                // Limits go through the same conversion as the readings in DrawTrace; unconverted,
                // they would be drawn at the wrong height whenever the display unit differs from
                // the stored one.
                const double value = ConvertValue(type, limit);
                line->data()->set(QVector<QCPGraphData>{{0, value}, {end, value}}, true);
                QPen pen = line->pen();
                pen.setColor(trace.GetColor());
                line->setPen(pen);
            }
        }
    }
    reports::AutoScaleYAxis(Chart);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Returns the index of the selected trace, or -1 if no row is selected or the row has no trace in
// FTraces. Callers have to test for a negative value before using it.
int TEventGraphPanel::SelectedTraceIndex() const
{
    const QModelIndexList rows = Legend->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const TVirtualNode *node = Legend->NodeOfIndex(rows.front());
    return node && node->Index() < FTraces.Count() ? node->Index() : -1;
}

// Selects a row from code, as a click on a series does; an index outside the legend is ignored.
// LegendRowFocused is called even if the row was already current, a case in which currentChanged
// would stay silent.
void TEventGraphPanel::SelectLegendRow(int index)
{
    if (index < 0 || index >= Legend->RootNodeCount())
        return;
    FSelectingRow = true;
    Legend->selectionModel()->setCurrentIndex(Legend->IndexOfNode(*Legend->RootChild(index)),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FSelectingRow = false;
    LegendRowFocused(index);
}

// Switches the limits off whenever another trace gets the focus, so lines of the previous trace
// don't stay on the chart. setChecked emits neither clicked nor triggered, hence the direct call
// to RunShowLimits.
void TEventGraphPanel::LegendRowFocused(int index)
{
    ShowLimitsBox->setChecked(false);
    ShowLimitsAction->setChecked(false);
    RunShowLimits();
    if (index < FTraces.Count())
        HighlightSeries(FTraces.GetItem(index)->Series());
}

// Lets the user pick a new colour for the selected trace. Without a selection the dialog starts
// from black and the choice is dropped.
void TEventGraphPanel::Recolour()
{
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    if (!dialogs)
        return;
    int index = SelectedTraceIndex();
    const QColor initial = index >= 0 ? FTraces.GetItem(index)->GetColor() : QColor(Qt::black);
    const std::optional<platform::TRgbColour> chosen = dialogs->PickColour(ToRgbColour(initial));
    // Asked again because the selection and the traces may change while the dialog is open; the
    // earlier index could then point at another trace or past the end.
    index = SelectedTraceIndex();
    if (!chosen || index < 0)
        return;
    FTraces.GetItem(index)->SetColor(FromRgbColour(*chosen));
    Legend->viewport()->update();
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Like the three getters below, this returns a line owned by the chart. ResetEventChart replaces
// all four, so fetch the pointer anew instead of keeping it.
QCPGraph *TEventGraphPanel::MaxLimit() const
{
    return FMaxLimit;
}

QCPGraph *TEventGraphPanel::MinLimit() const
{
    return FMinLimit;
}

QCPGraph *TEventGraphPanel::MaxWarning() const
{
    return FMaxWarning;
}

QCPGraph *TEventGraphPanel::MinWarning() const
{
    return FMinWarning;
}

// Monitor type 2 selects "R3302". Any other type, or options without a MonitorType function, gives
// "R3300".
std::string TEventGraphPanel::ErrorModel(const TGraphDetailRef &trace) const
{
    return FOptions.MonitorType && FOptions.MonitorType(trace.R3300ID()) == 2 ? "R3302" : "R3300";
}

bool TEventGraphPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Chart && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Returning true ends the handling of the key here, so the chart doesn't receive it as
        // well. Other events pass on to the base class.
        DeleteFromEventChart();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
