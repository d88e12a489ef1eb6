/*
 * Keeps a column of bar charts, one per graphed measurement type of a string, inside a scroll box,
 * and turns clicks on their bars into hyperlink messages for other screens. SetupCharts builds the
 * charts, menus and helpers from the shared state, and UpdateCharts then loads the readings and
 * draws them, so it has to follow. A mouse press stores the monoblock under the pointer in the
 * state, or -1 for none; the menu commands read it from there and do nothing at -1. Resizing the
 * viewport shares the height out again.
 */
#include "client/reporting/uStringDetailCharts.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uMeasurementTypes.h"
#include "reports/uChartUtils.h"

#include <qcustomplot.h>

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace kroshare;
using namespace model;

namespace {

constexpr int MinimumChartHeight = 180;
constexpr int MonoblockLevel = 3;
const QColor AxisLineColor(227, 227, 227);

std::string DayNumberText(TDateTime time)
{
    return KroFloatToExactStr(time.Value);
}

// Builds the part common to the event and trend links, for example
// "monitor=5,string=1,monoblock=12,level=3,measurement=2". Callers append further pairs, each
// starting with its own comma.
std::string BlockHyperlinkData(std::int32_t r3300ID, std::int32_t stringNumber, std::int32_t monoblockNumber,
                               int measurementType)
{
    return "monitor=" + std::to_string(r3300ID) + ",string=" + std::to_string(stringNumber) +
           ",monoblock=" + std::to_string(monoblockNumber) + ",level=" + std::to_string(MonoblockLevel) +
           ",measurement=" + std::to_string(measurementType);
}

// Reads the margins first so that the other three sides keep their values.
void SetTopMargin(QCustomPlot &chart, int top)
{
    QMargins margins = chart.plotLayout()->margins();
    margins.setTop(top);
    chart.plotLayout()->setMargins(margins);
}

void SetBottomMargin(QCustomPlot &chart, int bottom)
{
    QMargins margins = chart.plotLayout()->margins();
    margins.setBottom(bottom);
    chart.plotLayout()->setMargins(margins);
}

} // namespace

void FitPlotToChart(QCustomPlot &chart)
{
    QCPLayoutGrid &layout = *chart.plotLayout();
    // A hidden title would still take up its row. Deleting an element takes it out of the layout,
    // and counting down keeps the remaining indices valid while that happens.
    for (int i = layout.elementCount() - 1; i >= 0; --i)
        if (auto *title = qobject_cast<QCPTextElement *>(layout.elementAt(i)); title && !title->visible())
            delete title;
    // Removes the rows and columns left empty by the deletions, which gives their room to the
    // plot.
    layout.simplify();
    reports::TakeOutHiddenLegend(chart);
    reports::LetTicksThinOut(*chart.yAxis);
}

std::string LastEventHyperlinkData(std::int32_t r3300ID, std::int32_t stringNumber, std::int32_t monoblockNumber,
                                   int measurementType, bool discharge)
{
    return BlockHyperlinkData(r3300ID, stringNumber, monoblockNumber, measurementType) +
           (discharge ? ",discharge=true" : ",discharge=false");
}

// Both ends go out as day numbers with their fraction, so the time of day is part of the range.
std::string TrendHyperlinkData(std::int32_t r3300ID, std::int32_t stringNumber, std::int32_t monoblockNumber,
                               int measurementType, TDateTime start, TDateTime end)
{
    return BlockHyperlinkData(r3300ID, stringNumber, monoblockNumber, measurementType) +
           ",start=" + DayNumberText(start) + ",end=" + DayNumberText(end);
}

// Names no monoblock, level or measurement type: the link concerns the whole string on one day.
std::string DailyDataHyperlinkData(std::int32_t r3300ID, std::int32_t stringNumber, TDateTime date)
{
    return "monitor=" + std::to_string(r3300ID) + ",string=" + std::to_string(stringNumber) +
           ",date=" + DayNumberText(date);
}

// Keeps references to the state and the scroll box, so both must outlive this object's use of
// them.
TStringDetailCharts::TStringDetailCharts(TStringDetailState &state, QScrollArea &scrollBox)
    : FState(state), FScrollBox(scrollBox)
{
    FArea = new QWidget;
    FArea->setObjectName("ChartArea");
    FAreaLayout = new QVBoxLayout(FArea);
    FAreaLayout->setContentsMargins(0, 0, 0, 0);
    FAreaLayout->setSpacing(0);
    // The stretch stays last, below the charts, and takes up spare height so that they sit at the
    // top.
    FAreaLayout->addStretch();
    FScrollBox.setWidgetResizable(true);
    // The scroll box owns the area from here on.
    FScrollBox.setWidget(FArea);
    // The viewport is watched, not the scroll box, because its height is what the charts share.
    FScrollBox.viewport()->installEventFilter(this);
}

TStringDetailCharts::~TStringDetailCharts() = default;

// Starts from nothing each time, so it can be called again when the types or the variant change.
// The new charts hold no readings until UpdateCharts runs.
void TStringDetailCharts::SetupCharts()
{
    ClearCharts();
    const TSupportedMeasurementTypes &types = FState.MeasurementTypes;
    // Counts all supported types, not just the graphed ones: at 200 per type, four types make 800,
    // and if two are graphed each chart gets 400.
    if (FState.Variant.ChartAreaHeightPerType > 0)
        FArea->setFixedHeight(FState.Variant.ChartAreaHeightPerType * types.Count());
    for (int n = 0; n < types.Count(); ++n) {
        // Reversed, three types are visited as 2, 1, 0.
        const int i = FState.Variant.ChartsReversed ? types.Count() - 1 - n : n;
        const int type = types.GetItem(i)->GetDeviceType();
        if (FState.Groups.Graph.IndexOf(type) >= 0)
            AddChart(type);
    }
    // Waits until the loop is done, since each height depends on the final number of charts.
    ResizeCharts();
    FArea->update();
}

void TStringDetailCharts::AddChart(int measurementType)
{
    const TSupportedMeasurementType *type = nullptr;
    for (const TSupportedMeasurementType *candidate : FState.MeasurementTypes.Records())
        if (candidate->GetDeviceType() == measurementType) {
            type = candidate;
            break;
        }
    // A type the state does not list gets no chart.
    if (!type)
        return;

    TChartEntry entry;
    entry.MeasurementType = measurementType;
    // The chart, menu and helper live on the heap, so the references captured by the signal
    // handlers stay valid when the entry is moved or the vector grows.
    entry.Chart = std::make_unique<QCustomPlot>(FArea);
    QCustomPlot &chart = *entry.Chart;
    chart.setObjectName(QString("Chart%1").arg(measurementType));
    // OnChartMouseDown reads the type back from this property.
    chart.setProperty("tag", measurementType);
    chart.setBackground(Qt::white);
    chart.axisRect()->setBackground(Qt::white);
    for (QCPAxis *axis : {chart.xAxis, chart.yAxis, chart.xAxis2, chart.yAxis2})
        axis->setBasePen(QPen(AxisLineColor));
    chart.setInteractions(QCP::Interactions());

    const TStringDetailVariant &variant = FState.Variant;
    chart.plotLayout()->setMargins(variant.ChartMargins);
    // From the second chart on, the new chart gets its own top margin and the one above has its
    // bottom margin cut to 2, which draws the two together. The last chart thus keeps the
    // variant's bottom margin.
    if (!FCharts.empty() && variant.FollowingChartTopMargin) {
        SetTopMargin(chart, *variant.FollowingChartTopMargin);
        SetBottomMargin(*FCharts.back().Chart, 2);
    }

    chart.yAxis->setLabel(QString::fromStdString(GetMeasurementTypeAndSymbol(measurementType)));
    chart.xAxis->setLabel(QString::fromStdString(variant.BottomAxisLongName ? GetName(measurementType)
                                                                            : type->GetDescription()));
    AddMenu(entry, *type);
    entry.Helper = std::make_unique<reports::TBarChartHelper>();
    SetupHelper(*entry.Helper, *type);

    // The entry is not in the list yet, so the list's size is the index just behind the existing
    // charts and before the stretch.
    FAreaLayout->insertWidget(static_cast<int>(FCharts.size()), &chart);
    chart.show();
    FCharts.push_back(std::move(entry));
}

// Fills the menu by what the type can deliver: discharge and charge need event download, the day
// and trend items need trend download, and both need a graphable type.
void TStringDetailCharts::AddMenu(TChartEntry &entry, const TSupportedMeasurementType &type)
{
    entry.Menu = std::make_unique<QMenu>();
    QMenu &menu = *entry.Menu;
    const int measurementType = entry.MeasurementType;
    // Binds each caption to a member function and fixes the measurement type by value, so the
    // handler does not depend on the entry.
    auto addItem = [&](const char *caption, void (TStringDetailCharts::*command)(int)) {
        QAction *action = menu.addAction(caption);
        action->setData(measurementType);
        connect(action, &QAction::triggered, this,
                [this, command, measurementType] { (this->*command)(measurementType); });
    };
    if (type.GetDoesEventDownload() && type.GetIsGraphable()) {
        addItem("Last Discharge", &TStringDetailCharts::OnMenuDischargeClick);
        addItem("Last Charge", &TStringDetailCharts::OnMenuChargeClick);
    }
    QCustomPlot &chart = *entry.Chart;
    if (type.GetDoesTrendDownload() && type.GetIsGraphable()) {
        // A right press arrives here before the context menu is requested, so the block is already
        // chosen when the menu enables its items.
        connect(&chart, &QCustomPlot::mousePress, this, [this, &chart](QMouseEvent *event) {
            OnChartMouseDown(chart, event->button(), event->position());
        });
        if (FState.Variant.PreviousDayItem)
            addItem("Previous Day", &TStringDetailCharts::OnMenuPreviousDayClick);
        addItem("Last 90 Days", &TStringDetailCharts::OnMenuLast3MonthsClick);
    }
    // The commands act only on a block pressed: show them so.
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] {
        for (QAction *action : menu.actions())
            action->setEnabled(FState.MonoblockNumber != -1);
    });
    chart.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&chart, &QWidget::customContextMenuRequested, this, [&menu, &chart](const QPoint &pos) {
        // A type that offers no commands shows no menu at all, rather than an empty one.
        if (!menu.isEmpty())
            menu.popup(chart.mapToGlobal(pos));
    });
}

void TStringDetailCharts::SetupHelper(reports::TBarChartHelper &helper, const TSupportedMeasurementType &type) const
{
    const TStringDetailVariant &variant = FState.Variant;
    reports::TBarChartHelperSettings &settings = helper.Settings();
    settings.SetView3D(false);
    settings.SetTitleVisible(false);
    settings.SetAutoScale(true);
    // Limits start switched on; UpdateCharts sets them again from the limits the data really has.
    settings.SetLowLimit(true);
    settings.SetHighLimit(true);
    // The field names tell the helper which values of a reading to use, so they must match the
    // names the readings offer.
    settings.SetLowLimitField("LowLimit");
    settings.SetHighLimitField("HighLimit");
    settings.SetLowWarningField("LowWarning");
    settings.SetHighWarningField("HighWarning");
    settings.SetLegendVisible(false);
    settings.SetXValueField("MonoblockNumber");
    settings.SetYValueField("Value");
    settings.SetLimitLineWidth(1);
    settings.SetWarningLineWidth(1);
    settings.SetLeftAxisIncrement(0.1);
    settings.SetBarLegendTitle(type.GetDescription());
    settings.SetTitle(type.GetDescription());
    settings.SetHoveringEnabled(true);
    settings.SetLimitLineColor(variant.LimitLineColor);
    settings.SetWarningLineColor(variant.WarningLineColor);
    // Lithium monitors group by 8 whatever the variant says. If neither applies, the helper's own
    // grouping stays.
    if (FState.MonitorIsLithium)
        settings.SetBarGrouping(8);
    else if (variant.BarGrouping)
        settings.SetBarGrouping(*variant.BarGrouping);
}

// Gives the charts equal heights. A viewport of 600 gives two charts 300 each; four would get 150,
// so they are raised to 180 and the column of 720 scrolls.
void TStringDetailCharts::ResizeCharts()
{
    // Also guards the division below against a count of zero.
    if (FCharts.empty())
        return;
    const int height = std::max(MinimumChartHeight, AreaHeight() / static_cast<int>(FCharts.size()));
    for (TChartEntry &entry : FCharts)
        entry.Chart->setFixedHeight(height);
}

int TStringDetailCharts::AreaHeight() const
{
    // SetupCharts fixed this height, and fixing a height sets the minimum too. In this mode a
    // viewport resize leaves the chart heights unchanged.
    if (FState.Variant.ChartAreaHeightPerType > 0)
        return FArea->minimumHeight();
    return FScrollBox.viewport()->height();
}

void TStringDetailCharts::UpdateCharts()
{
    TDataPointWithLimitBroker &broker = FState.PointBroker;
    for (const TSupportedMeasurementType *type : FState.MeasurementTypes.Records()) {
        const int measurementType = type->GetDeviceType();
        const TChartEntry *entry = FindEntry(measurementType);
        // Supported types that are not graphed have no entry.
        if (!entry)
            continue;
        reports::TBarChartHelperSettings &settings = entry->Helper->Settings();
        // Asked anew for each update, because which limits exist depends on the monitor, string
        // and type now in the state.
        const TDataPointLimitsSet limits =
            broker.MeasurementTypeHasLimitsSet(FState.R3300ID, FState.StringNumber, measurementType);
        settings.SetLowLimit(limits.LowLimit);
        settings.SetHighLimit(limits.HighLimit);
        settings.SetLowWarning(limits.LowWarning);
        settings.SetHighWarning(limits.HighWarning);
        settings.SetShowLimits(FState.ShowLimits);

        TDataPointWithLimits readings;
        broker.GetDataPointsForString(FState.R3300ID, FState.StringNumber, AnyDataPointField, measurementType,
                                      readings);
        // The value and its four limits go through the same conversion, so bars and limit lines
        // share the axis unit. This must be done before the helper draws from them.
        for (TDataPointWithLimit *reading : readings.Records()) {
            reading->SetValue(ConvertValue(measurementType, reading->GetValue()));
            reading->SetLowLimit(ConvertValue(measurementType, reading->GetLowLimit()));
            reading->SetHighLimit(ConvertValue(measurementType, reading->GetHighLimit()));
            reading->SetLowWarning(ConvertValue(measurementType, reading->GetLowWarning()));
            reading->SetHighWarning(ConvertValue(measurementType, reading->GetHighWarning()));
        }
        entry->Helper->Execute(entry->Chart.get(), readings, "default");
        // Runs after the helper has filled the chart and before the replot, so that the adjusted
        // layout is what gets drawn.
        FitPlotToChart(*entry->Chart);
        entry->Chart->replot();
    }
}

// Destroys the widgets, menus and helpers, so pointers obtained earlier from the Find methods or
// Charts become invalid.
void TStringDetailCharts::ClearCharts()
{
    FCharts.clear();
}

// Returns null for a type without a chart. The pointer holds only until the list next changes.
const TStringDetailCharts::TChartEntry *TStringDetailCharts::FindEntry(int measurementType) const
{
    for (const TChartEntry &entry : FCharts)
        if (entry.MeasurementType == measurementType)
            return &entry;
    return nullptr;
}

QCustomPlot *TStringDetailCharts::FindChart(int measurementType) const
{
    const TChartEntry *entry = FindEntry(measurementType);
    return entry ? entry->Chart.get() : nullptr;
}

reports::TBarChartHelper *TStringDetailCharts::FindChartHelper(int measurementType) const
{
    const TChartEntry *entry = FindEntry(measurementType);
    return entry ? entry->Helper.get() : nullptr;
}

QMenu *TStringDetailCharts::FindMenu(int measurementType) const
{
    const TChartEntry *entry = FindEntry(measurementType);
    return entry ? entry->Menu.get() : nullptr;
}

// Lists the charts from top to bottom; they remain owned by this object.
std::vector<QCustomPlot *> TStringDetailCharts::Charts() const
{
    std::vector<QCustomPlot *> charts;
    for (const TChartEntry &entry : FCharts)
        charts.push_back(entry.Chart.get());
    return charts;
}

// Also false when there are no charts.
bool TStringDetailCharts::AnyChartHasSeries() const
{
    return std::any_of(FCharts.begin(), FCharts.end(),
                       [](const TChartEntry &entry) { return entry.Chart->plottableCount() > 0; });
}

void TStringDetailCharts::OnChartMouseDown(QCustomPlot &chart, Qt::MouseButton button, const QPointF &pixel)
{
    // Cleared first, so every early return below leaves no block chosen and the menu items
    // disabled.
    FState.MonoblockNumber = -1;
    const int measurementType = chart.property("tag").toInt();
    const reports::TBarChartHelper *helper = FindChartHelper(measurementType);
    if (!helper || !helper->BarSeries() || chart.plottableCount() == 0)
        return;
    // The bar's index serves as the index into the readings, which are fetched with the same
    // arguments as in UpdateCharts. Both must keep the same order for the right monoblock to be
    // found.
    const int index = helper->BarSeries()->BarAt(pixel);
    TDataPointWithLimits readings;
    FState.PointBroker.GetDataPointsForString(FState.R3300ID, FState.StringNumber, AnyDataPointField,
                                              measurementType, readings);
    // A negative index means no bar was hit; the upper bound covers readings that have become
    // fewer since the chart was drawn.
    if (index < 0 || index >= readings.Count())
        return;
    FState.MonoblockNumber = readings.GetItem(index)->GetMonoblockNumber();
    // A left click opens the 90-day trend at once, while other buttons only choose the block.
    if (button == Qt::LeftButton)
        OnMenuLast3MonthsClick(measurementType);
}

void TStringDetailCharts::OnMenuDischargeClick(int measurementType)
{
    if (FState.MonoblockNumber != -1 && FindChart(measurementType))
        GraphLastEvent(measurementType, true);
}

void TStringDetailCharts::OnMenuChargeClick(int measurementType)
{
    if (FState.MonoblockNumber != -1 && FindChart(measurementType))
        GraphLastEvent(measurementType, false);
}

// The type is ignored because the daily link carries none.
void TStringDetailCharts::OnMenuPreviousDayClick(int)
{
    if (FState.MonoblockNumber != -1)
        GraphPreviousDay(Now() - 1.0);
}

void TStringDetailCharts::OnMenuLast3MonthsClick(int measurementType)
{
    if (FState.MonoblockNumber != -1 && FindChart(measurementType)) {
        // The clock is read once, so the range is exactly 90 days long.
        const TDateTime now = Now();
        GraphTrend(measurementType, now - 90.0, now);
    }
}

void TStringDetailCharts::GraphLastEvent(int measurementType, bool discharge) const
{
    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_DISCHARGE_SCREEN",
                                 LastEventHyperlinkData(FState.R3300ID, FState.StringNumber, FState.MonoblockNumber,
                                                        measurementType, discharge));
}

void TStringDetailCharts::GraphTrend(int measurementType, TDateTime start, TDateTime end) const
{
    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_LTERM_SCREEN",
                                 TrendHyperlinkData(FState.R3300ID, FState.StringNumber, FState.MonoblockNumber,
                                                    measurementType, start, end));
}

void TStringDetailCharts::GraphPreviousDay(TDateTime date) const
{
    TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_DAILY_DATA_SCREEN",
                                 DailyDataHyperlinkData(FState.R3300ID, FState.StringNumber, date));
}

bool TStringDetailCharts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FScrollBox.viewport() && event->type() == QEvent::Resize)
        ResizeCharts();
    // Passes the event on, so the viewport still handles its own resize.
    return QObject::eventFilter(watched, event);
}
