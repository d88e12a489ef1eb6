/*
 * Shows daily measurement summaries as a line chart, with a legend and a table fed from the same
 * list of traces. AddTrace makes the series, the trace record and the legend row together, then
 * draws the data and rescales both axes; RemoveTrace takes the three apart again. Legend row n
 * stands for trace n, so rows and records must be added and deleted in step. Changes to the list
 * come back as notices that rebuild the table, and FSuspendNotices holds these off during a
 * compound change. Two more graphs, with no trace behind them, carry the limit lines.
 */
#include "client/views/uTrendCharts.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uNotifier.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/views/uTrendOutputs.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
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
#include <limits>

using namespace kroshare;
using namespace model;

namespace {

// The legend's columns, in the order in which SetupLegend passes their captions to SetColumns.
constexpr int ColourColumn = 0;
constexpr int InputColumn = 1;
constexpr int TypeColumn = 2;
constexpr int DateColumn = 3;
constexpr int SystemColumn = 4;
constexpr int MaxDraws = 257;
constexpr int PaleAbove = 250;
// Two colours clash only when all three differences fall below these: a green shift of 40 alone
// does not set them apart, a red shift of 16 does.
constexpr int CloseRed = 16, CloseGreen = 56, CloseBlue = 16;
constexpr double SecondsPerDay = 86400.0;
// Day number 25569 is 1 January 1970.
constexpr double UnixEpochDay = 25569.0;

const char *const HelpLines[] = {"Instructions for graphing a Block Voltage history",
                                 "1. Select 'System'",
                                 "2. Select 'Date Range'",
                                 "3. Select 'String number' that Block is in",
                                 "4. Select Block from check list",
                                 "5. Click 'Add to Graph 1' button"};

// The input's measurement type: DeviceType is its decimal text.
int InputType(const TDeviceInput *input)
{
    // No input gives 0, and so does a text that does not start with a number.
    return input ? std::atoi(input->GetDeviceType().c_str()) : 0;
}

// The inverse of TrendKindName. It works on the untranslated name kept in the trace, and a name it
// does not know is drawn as the average.
TTrendKind KindOf(const std::string &dataType)
{
    for (TTrendKind kind : {TTrendKind::Instantaneous, TTrendKind::Average, TTrendKind::Min, TTrendKind::Max})
        if (TrendKindName(kind) == dataType)
            return kind;
    return TTrendKind::Average;
}

double KindValue(const TDeviceInputSummary &row, TTrendKind kind)
{
    switch (kind) {
    case TTrendKind::Instantaneous: return row.GetInstantaneous();
    case TTrendKind::Average: return row.GetAverage();
    case TTrendKind::Min: return row.GetMin();
    case TTrendKind::Max: return row.GetMax();
    }
    return row.GetAverage();
}

std::vector<double> SeriesValues(const QCPGraph *series)
{
    std::vector<double> values;
    // A trace without a series reads as one without points, which TrendValueAxis accepts.
    if (!series)
        return values;
    values.reserve(static_cast<std::size_t>(series->data()->size()));
    for (const QCPGraphData &point : *series->data())
        values.push_back(point.value);
    return values;
}

QColor FromRgbColour(platform::TRgbColour colour)
{
    // Red sits in the lowest byte, so 255 is pure red and not blue.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

platform::TRgbColour ToRgbColour(const QColor &colour)
{
    // The same layout as FromRgbColour reads: red 1, green 2, blue 3 gives 1 + 512 + 196608 =
    // 197121.
    return colour.red() + colour.green() * 256 + colour.blue() * 65536;
}

// Date ticks never closer than a day: the summaries are daily.
class TDayTicker : public QCPAxisTickerDateTime {
protected:
    double getTickStep(const QCPRange &range) override
    {
        // Rounds the step to whole days. A proposed step of 6 hours rounds to 0 and is lifted to
        // one day; one of 1.6 days becomes two.
        return std::max(SecondsPerDay, std::round(QCPAxisTickerDateTime::getTickStep(range) / SecondsPerDay) *
                                               SecondsPerDay);
    }
};

} // namespace

// These names are stored in the traces and matched again by KindOf, so they must stay distinct and
// untranslated; the legend translates them only for display.
std::string TrendKindName(TTrendKind kind)
{
    switch (kind) {
    case TTrendKind::Instantaneous: return "Instantaneous";
    case TTrendKind::Average: return "Average";
    case TTrendKind::Min: return "Min";
    case TTrendKind::Max: return "Max";
    }
    return "Invalid";
}

// Rejects pale colours and those close to an existing one. After 257 rejected tries the last
// colour is used all the same, so the loop ends and a crowded chart still gets a colour.
QColor PickTrendColour(const std::vector<QColor> &existing, const TColourDraw &draw)
{
    QColor colour;
    for (int attempt = 0; attempt < MaxDraws; ++attempt) {
        // Separate statements fix the order red, green, blue. As arguments of one call the draws
        // could run in any order, and a seeded source would not give the same colours everywhere.
        const int red = draw();
        const int green = draw();
        const int blue = draw();
        colour = QColor(red, green, blue);
        bool rejected = red > PaleAbove && green > PaleAbove && blue > PaleAbove;
        for (const QColor &other : existing)
            rejected = rejected || (std::abs(red - other.red()) < CloseRed &&
                                    std::abs(green - other.green()) < CloseGreen &&
                                    std::abs(blue - other.blue()) < CloseBlue);
        if (!rejected)
            break;
    }
    return colour;
}

// Finds the value range that covers the traces and the limit lines, with a margin. Without a
// single trace point it returns nothing, even when limits are given, and the caller leaves the
// axis as it is.
std::optional<TTrendAxisRange> TrendValueAxis(const std::vector<TTrendAxisTrace> &traces,
                                              const std::vector<double> &minLimit,
                                              const std::vector<double> &maxLimit)
{
    double top = -1000000;
    double bottom = 1000000;
    bool anyPoint = false;
    bool allOhmic = !traces.empty();
    for (const TTrendAxisTrace &trace : traces) {
        // A trace without values still takes part as 0: beside one running from 12 to 14 it
        // stretches the range to 0 to 14 before the margin.
        double largest = 0;
        double smallest = 0;
        if (!trace.Values.empty()) {
            anyPoint = true;
            const auto [low, high] = std::minmax_element(trace.Values.begin(), trace.Values.end());
            smallest = *low;
            largest = *high;
        }
        top = std::max(top, largest);
        bottom = std::min(bottom, smallest);
        allOhmic = allOhmic && trace.Ohmic;
    }
    if (!maxLimit.empty())
        top = std::max(top, *std::max_element(maxLimit.begin(), maxLimit.end()));
    if (!minLimit.empty())
        bottom = std::min(bottom, *std::min_element(minLimit.begin(), minLimit.end()));
    if (!anyPoint)
        return std::nullopt;
    TTrendAxisRange range;
    // The margin is a tenth of each bound's own size, and the absolute value makes it point
    // outwards for negative bounds too: -20 becomes -22. Values from 12 to 14 give 10.8 to 15.4,
    // or 0 to 15.4 when every trace is ohmic.
    range.Lower = allOhmic && bottom > 0 ? 0 : bottom - std::abs(bottom) * 0.1;
    range.Upper = top + std::abs(top) * 0.1;
    return range;
}

double TrendChartKey(TDateTime time)
{
    // Turns a day number into seconds since 1970, the unit of the date ticker: 25570.5 gives 1.5 *
    // 86400 = 129600. Rounding to the millisecond removes the residue of the day fraction, so
    // equal times get equal keys.
    return std::round((time.Value - UnixEpochDay) * SecondsPerDay * 1000.0) / 1000.0;
}

TTrendChart::TTrendChart(TTrendChartOptions options, QWidget *parent) : QWidget(parent), FOptions(std::move(options))
{
    // PickTrendColour calls the draw unconditionally, and calling an empty function object would
    // throw.
    if (!FOptions.ColourDraw)
        FOptions.ColourDraw = DefaultColourDraw();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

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

    TablePage = new QWidget(Pages);
    auto *tableLayout = new QVBoxLayout(TablePage);
    tableLayout->setContentsMargins(2, 2, 2, 2);
    Table = new TVirtualStringTree(TablePage);
    tableLayout->addWidget(Table);

    Pages->addTab(GraphPage, QStringLiteral("Graph"));
    Pages->addTab(TablePage, QStringLiteral("Tabular"));
    if (FOptions.Graph == 1) {
        HelpPage = new QWidget(Pages);
        auto *helpLayout = new QVBoxLayout(HelpPage);
        for (const char *line : HelpLines)
            helpLayout->addWidget(new QLabel(QString::fromLatin1(line), HelpPage));
        helpLayout->addStretch();
        Pages->addTab(HelpPage, QStringLiteral("Help"));
    }

    // The progress bar (and chart 2's "X") sit on the tabs' row, at the right.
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
        CloseButton->setObjectName(QStringLiteral("ButtonHideGraph2"));
        CloseButton->setText(QStringLiteral("X"));
        CloseButton->setAutoRaise(true);
        cornerLayout->addWidget(CloseButton);
    }
    Pages->setCornerWidget(corner, Qt::TopRightCorner);

    // The clicked signal answers the user only, so DeleteSelected can untick the limits box in
    // code without running ShowLimits.
    connect(ShowLimitsBox, &QCheckBox::clicked, this, [this] { ShowLimits(); });
    connect(ShowPointsBox, &QCheckBox::clicked, this, [this] { ApplyPoints(); });
    // OnButtonRemoved belongs to the two buttons. The Delete key reaches DeleteSelected directly
    // and raises only OnTracesChanged.
    connect(ClearButton, &QPushButton::clicked, this, [this] {
        ClearGraph();
        if (OnButtonRemoved)
            OnButtonRemoved();
    });
    connect(DeleteButton, &QPushButton::clicked, this, [this] {
        DeleteSelected();
        if (OnButtonRemoved)
            OnButtonRemoved();
    });

    // The items' tags name the chart, as the actions' sources.
    SaveToFileAction = new QAction(QStringLiteral("Save to File"), this);
    SaveToFileAction->setData(FOptions.Graph);
    ViewReportAction = new QAction(QStringLiteral("View Report"), this);
    ViewReportAction->setData(FOptions.Graph);
    Chart->addAction(SaveToFileAction);
    Chart->addAction(ViewReportAction);
    Chart->setContextMenuPolicy(Qt::ActionsContextMenu);

    // The widgets must exist before these steps. ResetChart creates the limit lines that
    // ShowLimits and RemoveTrace use without a null test, and the listener joins last, when
    // everything a notice touches is in place.
    SetupChart();
    SetupLegend();
    SetupTable();
    ResetChart();
    TNotifier::AddListener(&FTraces, this, TNotificationEvent::Of<&TTrendChart::TracesChanged>(this));
}

TTrendChart::~TTrendChart()
{
    // Leaves the list first, so that clearing it below does not come back here to rebuild the
    // table.
    TNotifier::RemListener(&FTraces, this, TNotificationEvent::Of<&TTrendChart::TracesChanged>(this));
    // The legend rows that point at the traces go first, then the traces,
    // before the chart that holds their series.
    FSuspendNotices = true;
    Legend->Clear();
    FTraces.Clear();
}

void TTrendChart::SetupChart()
{
    reports::FormatEmptyLineChart(Chart);
    Chart->setBackground(Qt::white);
    Chart->legend->setVisible(false);
    Chart->yAxis2->setVisible(false);
    Chart->xAxis->setLabel(QStringLiteral("Time"));
    Chart->yAxis->setLabel(QStringLiteral("Value"));
    Chart->xAxis->setTickLabelRotation(90);
    auto ticker = QSharedPointer<TDayTicker>::create();
    // The keys come from day numbers without any time zone shift, so the ticker must read them as
    // UTC too; in local time, midnight could show as the day before.
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setDateTimeFormat(QLocale().dateFormat(QLocale::ShortFormat));
    Chart->xAxis->setTicker(ticker);
    const double today = TrendChartKey(StartOfTheDay(Now()));
    // Until there is data the chart shows the week up to today.
    Chart->xAxis->setRange(today - 7 * SecondsPerDay, today);
    Chart->setSelectionRectMode(QCP::srmZoom);
    Chart->selectionRect()->setPen(QPen(Qt::black));
    Chart->selectionRect()->setBrush(Qt::NoBrush);
    // After the chart's own zoom: a frame dragged leftwards undoes it.
    connect(Chart->selectionRect(), &QCPSelectionRect::accepted, this, [this](const QRect &, QMouseEvent *event) {
        // FChartPress holds where the drag began: a press at x 200 released at x 80 undoes the
        // zoom.
        if (event->position().toPoint().x() < FChartPress.x())
            UndoZoom();
    });
    // Key presses reach only the widget with the focus. A click gives it to the chart, and
    // eventFilter can then catch the Delete key.
    Chart->setFocusPolicy(Qt::ClickFocus);
    Chart->installEventFilter(this);

    // A press and release in one place over a series selects its legend row.
    connect(Chart, &QCustomPlot::mousePress, this, [this](QMouseEvent *event) {
        FChartPress = event->position().toPoint();
    });
    connect(Chart, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *event) {
        const QPoint at = event->position().toPoint();
        // Sideways and downward movement are added up: 2 pixels right and 1 down still count as a
        // click, 2 and 2 as a drag.
        if (event->button() != Qt::LeftButton || (at - FChartPress).manhattanLength() > 3)
            return;
        // Passing false finds series whether or not they can be selected in the plot. A click on
        // empty space gives null and skips the loop; one on a limit line matches no trace, and the
        // selection stays as it was.
        auto *series = qobject_cast<QCPGraph *>(Chart->plottableAt(at, false));
        for (int index = 0; series && index < FTraces.Count(); ++index)
            if (FTraces.GetItem(index)->Series() == series) {
                SelectLegendRow(index);
                Legend->setFocus();
                return;
            }
    });
}

void TTrendChart::SetupLegend()
{
    // A row holds just a pointer to its trace, and the text and colour are fetched through it at
    // display time. A row must therefore never outlive its trace.
    Legend->SetNodeDataSize(sizeof(TGraphDetailRef *));
    Legend->SetColumns({QStringLiteral("Colour"), QStringLiteral("Input"), QStringLiteral("Type"),
                        QStringLiteral("Date"), QStringLiteral("System")});
    Legend->setRootIsDecorated(false);
    Legend->setSelectionBehavior(QAbstractItemView::SelectRows);
    Legend->setSelectionMode(QAbstractItemView::SingleSelection);
    Legend->header()->resizeSection(ColourColumn, 18);
    Legend->header()->setSectionResizeMode(ColourColumn, QHeaderView::Fixed);
    Legend->header()->resizeSection(InputColumn, 200);
    Legend->header()->resizeSection(TypeColumn, 200);
    Legend->header()->resizeSection(DateColumn, 200);
    Legend->header()->resizeSection(SystemColumn, 250);

    Legend->OnGetText = [this](TVirtualStringTree &tree, TVirtualNode &node, int column) -> QString {
        const auto *trace = tree.NodeData<TGraphDetailRef *>(node);
        if (!trace)
            return {};
        switch (column) {
        case InputColumn: return QString::fromStdString(trace->DataSourceDescription());
        // Translated here and not in the record, because KindOf needs the plain name to choose the
        // value to draw.
        case TypeColumn: return QString::fromStdString(TrendTypeTranslated(trace->DataType()));
        case DateColumn: return QString::fromStdString(DisplayDate(trace->StartDate()));
        case SystemColumn:
            return FOptions.SiteName ? QString::fromStdString(FOptions.SiteName(trace->R3300ID())) : QString();
        default: return {};
        }
    };
    Legend->OnAfterCellPaint = [](TVirtualStringTree &tree, QPainter &painter, TVirtualNode &node, int column,
                                  const QRect &cell) {
        const auto *trace = tree.NodeData<TGraphDetailRef *>(node);
        // The colour column has no text; its cell is filled with the trace's colour, one pixel
        // inside the edges.
        if (column == ColourColumn && trace && trace->Series())
            painter.fillRect(cell.adjusted(1, 1, -1, -1), trace->GetColor());
    };
    connect(Legend, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == ColourColumn)
            Recolour();
    });
    connect(Legend->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // SelectLegendRow sets the flag while it moves the current row, since it does the
                // highlighting itself afterwards.
                if (FSelectingRow || !current.isValid())
                    return;
                // The index test keeps a row that has no matching trace from being looked up in
                // the list.
                if (TVirtualNode *node = Legend->NodeOfIndex(current); node && node->Index() < FTraces.Count())
                    HighlightSeries(FTraces.GetItem(node->Index())->Series());
            });
}

void TTrendChart::SetupTable()
{
    // The column setup needs the error codes and is skipped without them; the rows are rebuilt in
    // either case.
    if (FOptions.ErrorCodes)
        SetupTrendTable(*Table, FTraces, *FOptions.ErrorCodes, FOptions.MonitorType);
    RebuildTable();
}

void TTrendChart::RebuildTable()
{
    RebuildTrendTable(*Table, FTraces, FOptions.DebugMode);
}

void TTrendChart::TracesChanged(TObject * /*broadcaster*/, const std::string & /*message*/, TItem * /*data*/)
{
    // AddTrace and the removals change the list in several steps. They hold the notices off and
    // then rebuild the table and call OnTracesChanged once themselves.
    if (FSuspendNotices)
        return;
    RebuildTable();
    if (OnTracesChanged)
        OnTracesChanged();
}

// Brings the chart back to two empty limit lines plus the series of traces still listed. The limit
// lines are new objects afterwards, so a pointer to the old ones must not be kept across this
// call.
void TTrendChart::ResetChart()
{
    for (QCPGraph **line : {&FMinLimit, &FMaxLimit}) {
        if (*line)
            Chart->removeGraph(*line);
        *line = nullptr;
    }
    // Every series goes; a trace still on the chart keeps its own.
    for (int index = Chart->graphCount() - 1; index >= 0; --index) {
        // Counting down keeps the indexes still to be visited valid when a graph is removed.
        QCPGraph *series = Chart->graph(index);
        bool traced = false;
        for (const TGraphDetailRef *trace : FTraces.Records())
            traced = traced || trace->Series() == series;
        if (!traced)
            Chart->removeGraph(series);
    }
    // The lines start out red and dash-dotted; ShowLimits later gives them the colour of the trace
    // they belong to.
    for (auto [line, name] : {std::pair{&FMinLimit, "Min Limit"}, std::pair{&FMaxLimit, "Max Limit"}}) {
        *line = Chart->addGraph();
        (*line)->setName(QString::fromLatin1(name));
        (*line)->setPen(QPen(QBrush(Qt::red), 1, Qt::DashDotLine));
    }
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// The request must carry both an input and summaries, as neither is tested for null. The returned
// reference points into FTraces and is good until that trace is removed.
TGraphDetailRef &TTrendChart::AddTrace(const TSummarysContainer &request, TTrendKind kind)
{
    const TDeviceInput &input = *request.DeviceInput;
    std::vector<QColor> colours;
    for (const TGraphDetailRef *trace : FTraces.Records())
        if (trace->Series())
            colours.push_back(trace->GetColor());
    // Picked before the new trace joins the list, so the colour is compared with the other traces
    // only.
    const QColor colour = PickTrendColour(colours, FOptions.ColourDraw);
    QCPGraph *series = Chart->addGraph();
    series->setName(QString::fromStdString(TrendKindName(kind)));
    series->setPen(QPen(colour, 1));

    FSuspendNotices = true;
    TGraphDetailRef &trace = *FTraces.Add();
    trace.SetMeasurementType(input.GetDisplayName());
    trace.SetDataType(TrendKindName(kind));
    trace.SetStartDate(request.StartDate);
    trace.SetEndDate(request.EndDate);
    trace.SetDataSourceDescription(input.GetDeviceName() + " " + GetHeadlessName(InputType(&input)));
    trace.SetR3300ID(input.GetR3300ID());
    trace.SetSeries(series);
    trace.SetColor(colour);
    trace.SetDataSummaries(*request.Summarys);
    trace.SetDeviceInput(&input);
    trace.SetDeviceInputID(request.DeviceInputId);
    // Appended at the end, as the trace was in FTraces, which keeps row and trace indexes equal.
    TVirtualNode *row = Legend->AddChild(nullptr);
    Legend->SetNodeData(*row, &trace);
    // Draws the new data and fits both axes. It puts the suspend flag back as it found it, so the
    // notices stay off until the next line.
    DrawChangedTraces();
    FSuspendNotices = false;
    // The notices raised meanwhile were dropped, so the table and the callback are served by hand.
    RebuildTable();
    if (OnTracesChanged)
        OnTracesChanged();
    return trace;
}

void TTrendChart::DrawTrace(TGraphDetailRef &trace)
{
    const TTrendKind kind = KindOf(trace.DataType());
    QVector<QCPGraphData> points;
    points.reserve(trace.DataSummaries().Count());
    bool sorted = true;
    for (const TDeviceInputSummary *row : trace.DataSummaries().Records()) {
        const double value = KindValue(*row, kind);
        // Invalid readings are left out altogether, so the line runs straight from the valid point
        // before to the valid point after.
        if (!IsValidMeasurement(value))
            continue;
        const double key = TrendChartKey(StartOfTheDay(row->GetInputTime()));
        // Tells the container whether it can skip sorting. Equal keys still count as sorted, while
        // one step back in time makes it sort. A wrong true would upset its searches by key.
        sorted = sorted && (points.isEmpty() || points.constLast().key <= key);
        points.append(QCPGraphData(key, value));
    }
    // The series must exist; DrawChangedTraces tests for it before calling.
    trace.Series()->data()->set(points, sorted);
}

void TTrendChart::DrawChangedTraces()
{
    // AddTrace calls this with the notices already off. Restoring the old value, rather than
    // setting false, keeps them off for the rest of its work.
    const bool suspended = FSuspendNotices;
    FSuspendNotices = true;
    for (TGraphDetailRef *trace : FTraces.Records())
        if (trace->DataChanged() && trace->Series()) {
            DrawTrace(*trace);
            trace->SetDataChanged(false);
        }
    FSuspendNotices = suspended;
    // The axes and point markers are redone for all traces, not just the redrawn ones, as one new
    // trace can widen the range for the rest.
    ScaleValueAxis();
    FitDateAxis();
    ApplyPoints();
}

// Spans the dates of all traces. A single point at key 86400 gives the range 43200 to 129600, so
// even one day has some width.
void TTrendChart::FitDateAxis()
{
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    for (const TGraphDetailRef *trace : FTraces.Records())
        if (trace->Series() && !trace->Series()->data()->isEmpty()) {
            // The container keeps its points sorted by key, so the first and last are the
            // extremes. The test for empty data matters, as there would be no point before the
            // end.
            first = std::min(first, trace->Series()->data()->constBegin()->key);
            last = std::max(last, (trace->Series()->data()->constEnd() - 1)->key);
        }
    // With no point found the starting values are still crossed, and the present range stays.
    if (first > last)
        return;
    // Half a day either side keeps the first and last points off the frame.
    Chart->xAxis->setRange(first - SecondsPerDay / 2, last + SecondsPerDay / 2);
}

void TTrendChart::ScaleValueAxis()
{
    std::vector<TTrendAxisTrace> traces;
    // Ohmic traces are known by the class of their input, not by its type number; a trace without
    // an input counts as not ohmic.
    for (const TGraphDetailRef *trace : FTraces.Records())
        traces.push_back({SeriesValues(trace->Series()),
                          dynamic_cast<const TDeviceInputImpedance *>(trace->DeviceInput()) != nullptr});
    // Limit lines on display count towards the range, so they stay in view after a rescale.
    if (const std::optional<TTrendAxisRange> range =
                TrendValueAxis(traces, SeriesValues(FMinLimit), SeriesValues(FMaxLimit)))
        Chart->yAxis->setRange(range->Lower, range->Upper);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

// Compares units rather than types, so traces of different types can share a title, which then
// names the last trace's type. Mixed units blank the title, and an empty chart keeps the one it
// had.
void TTrendChart::ChooseAxisTitle()
{
    if (FTraces.Count() == 0)
        return;
    const int firstUnit = DeviceTypeToUnit(InputType(FTraces.GetItem(0)->DeviceInput()));
    bool same = true;
    for (const TGraphDetailRef *trace : FTraces.Records())
        if (DeviceTypeToUnit(InputType(trace->DeviceInput())) != firstUnit) {
            same = false;
            break;
        }
    const int lastType = InputType(FTraces.GetItem(FTraces.Count() - 1)->DeviceInput());
    Chart->yAxis->setLabel(same ? QString::fromStdString(GetMeasurementTypeAndSymbol(lastType)) : QString());
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TTrendChart::ApplyPoints()
{
    // Set on each trace after every redraw, so a new one follows the box at once. The limit lines
    // are not traces and get no markers.
    const QCPScatterStyle style(ShowPointsBox->isChecked() ? QCPScatterStyle::ssSquare : QCPScatterStyle::ssNone, 2);
    for (const TGraphDetailRef *trace : FTraces.Records())
        if (trace->Series())
            trace->Series()->setScatterStyle(style);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TTrendChart::ShowLimits()
{
    // Cleared before any test, so each early return below leaves the chart without limit lines.
    FMinLimit->data()->clear();
    FMaxLimit->data()->clear();
    // The destructor asks for the replot on every way out, including the early returns after the
    // lines were cleared.
    const struct TReplot {
        QCustomPlot &Chart;
        ~TReplot() { Chart.replot(QCustomPlot::rpQueuedReplot); }
    } replot{*Chart};
    if (!ShowLimitsBox->isChecked())
        return;
    const int index = SelectedTraceIndex();
    if (index < 0)
        return;
    const TGraphDetailRef &trace = *FTraces.GetItem(index);
    const TDeviceInputSummarys &rows = trace.DataSummaries();
    if (rows.Count() == 0)
        return;
    // The lines run from the first row to the last, so their extent relies on the rows being in
    // date order.
    TDateTime from = static_cast<const TDeviceInputSummary *>(rows.GetItem(0))->GetInputTime();
    TDateTime to = static_cast<const TDeviceInputSummary *>(rows.GetItem(rows.Count() - 1))->GetInputTime();
    if (FOptions.Graph == 1) {
        from = StartOfTheDay(from);
        to = StartOfTheDay(to);
    }
    const TDeviceInput *input = trace.DeviceInput();
    const int type = InputType(input);
    // An invalid limit passes through unconverted, so that the validity test in the loop below
    // judges the original value.
    const auto shown = [type](double limit) {
        return IsValidMeasurement(limit) ? ConvertValue(type, limit) : limit;
    };
    const double low = input ? shown(input->GetFloatLimitLow()) : -1000000;
    const double high = input ? shown(input->GetFloatLimitHigh()) : -1000000;
    for (const auto &[line, value] : {std::pair{FMinLimit, low}, std::pair{FMaxLimit, high}}) {
        if (!IsValidMeasurement(value))
            continue;
        // Changes only the colour and keeps the dash pattern. RemoveTrace and DeleteSelected
        // compare this colour with a trace's to tell whose limits are shown.
        QPen pen = line->pen();
        pen.setColor(trace.GetColor());
        line->setPen(pen);
        line->data()->set(QVector<QCPGraphData>{{TrendChartKey(from), value}, {TrendChartKey(to), value}}, true);
    }
    reports::AutoScaleYAxis(Chart);
}

// Takes out the series, the legend row and the record of one trace. The caller holds the notices
// off and finishes with AfterRemoval.
void TTrendChart::RemoveTrace(int index)
{
    TGraphDetailRef *trace = FTraces.GetItem(index);
    if (trace->Series() && FMaxLimit->pen().color() == trace->GetColor()) {
        FMinLimit->data()->clear();
        FMaxLimit->data()->clear();
    }
    // This deletes the series, so from here the trace's pointer to it must not be followed.
    if (trace->Series())
        Chart->removeGraph(trace->Series());
    // The row first: while it goes, the legend may still read its trace.
    Legend->DeleteNode(Legend->RootChild(index));
    FTraces.Delete(index);
}

void TTrendChart::DeleteSelected()
{
    const int index = SelectedTraceIndex();
    if (index < 0)
        return;
    const TGraphDetailRef &trace = *FTraces.GetItem(index);
    // Has to be tested before RemoveTrace, which destroys the trace that this reference names.
    if (trace.Series() && FMaxLimit->pen().color() == trace.GetColor())
        ShowLimitsBox->setChecked(false);
    FSuspendNotices = true;
    FTraces.BeginUpdate();
    RemoveTrace(index);
    FTraces.EndUpdate();
    FSuspendNotices = false;
    if (FTraces.Count() == 0)
        ResetChart();
    // The remaining traces may now share a unit where the deleted one had kept them apart.
    ChooseAxisTitle();
    AfterRemoval();
}

void TTrendChart::ClearGraph()
{
    FSuspendNotices = true;
    FTraces.BeginUpdate();
    // Always index 0, since the remaining traces and rows move up after each removal.
    while (FTraces.Count() > 0)
        RemoveTrace(0);
    FTraces.EndUpdate();
    FSuspendNotices = false;
    Legend->Clear();
    ResetChart();
    AfterRemoval();
}

void TTrendChart::AfterRemoval()
{
    RebuildTable();
    Chart->replot(QCustomPlot::rpQueuedReplot);
    if (OnTracesChanged)
        OnTracesChanged();
}

// Thickens one series and thins every other graph, the limit lines included. Null thins them all
// and leaves the tooltip alone.
void TTrendChart::HighlightSeries(QCPGraph *series)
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

// Gives -1 both without a selection and for a row beyond the traces, so callers must test the
// result before using it as an index.
int TTrendChart::SelectedTraceIndex() const
{
    const QModelIndexList rows = Legend->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const TVirtualNode *node = Legend->NodeOfIndex(rows.front());
    return node && node->Index() < FTraces.Count() ? node->Index() : -1;
}

void TTrendChart::SelectLegendRow(int index)
{
    if (index < 0 || index >= Legend->RootNodeCount())
        return;
    // Keeps the currentChanged handler quiet, so the series is highlighted once, below.
    FSelectingRow = true;
    Legend->selectionModel()->setCurrentIndex(Legend->IndexOfNode(*Legend->RootChild(index)),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FSelectingRow = false;
    if (index < FTraces.Count())
        HighlightSeries(FTraces.GetItem(index)->Series());
}

void TTrendChart::Recolour()
{
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    if (!dialogs)
        return;
    int index = SelectedTraceIndex();
    const QColor initial = index >= 0 ? FTraces.GetItem(index)->GetColor() : QColor(Qt::black);
    const std::optional<platform::TRgbColour> chosen = dialogs->PickColour(ToRgbColour(initial));
    // Read again because the selection may have changed, or the trace gone, while the picker was
    // open. For the same reason the reference to the trace is taken only after this.
    index = SelectedTraceIndex();
    if (!chosen || index < 0)
        return;
    TGraphDetailRef &trace = *FTraces.GetItem(index);
    trace.BeginUpdate();
    trace.SetColor(FromRgbColour(*chosen));
    trace.EndUpdate();
    // The legend's colour cells are painted from the trace, so they need a repaint to show the new
    // colour.
    Legend->viewport()->update();
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

void TTrendChart::UndoZoom()
{
    FitDateAxis();
    ScaleValueAxis();
    // With limit lines on display the axis goes back to the scaling that ShowLimits applied.
    if (!FMinLimit->data()->isEmpty() || !FMaxLimit->data()->isEmpty())
        reports::AutoScaleYAxis(Chart);
    Chart->replot(QCustomPlot::rpQueuedReplot);
}

bool TTrendChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Chart && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        // Returning true ends the key press here, so the plot does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
