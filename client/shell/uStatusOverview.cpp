/*
 * Shows one system's battery readings as charts, a table, system panels and a list of inputs, and
 * saves them to files. SetR3300ID loads the system's strings and types and builds the widgets;
 * afterwards a timer queues one request at a time and OnData stores each answer and refreshes the
 * views. Readings are kept in FPointBroker, extremes in FMinMaxData and inputs in FInputData, and
 * the views are filled from these. The table's rows, items and hidden flags are parallel vectors
 * that must change together. Saving does not use the stored readings but fetches its own set
 * through a wait dialog.
 */
#include "client/shell/uStatusOverview.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uDataPointWithLimitsForStringsJob.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uBrenlowTypesDialog.h"
#include "client/reporting/uDataPointWithLimitCSVWriter.h"
#include "client/reporting/uLithiumCalculations.h"
#include "client/reporting/uStringDetailCharts.h"
#include "client/reporting/uStringDetailOutputs.h"
#include "client/shell/uInputNameJob.h"
#include "client/shell/uInputStateJob.h"
#include "client/shell/uMinMaxDataForStringsJob.h"
#include "client/shell/uStatusOverviewStatsPanel.h"
#include "client/shell/uWaitCursor.h"
#include "client/shell/uWaitForm.h"
#include "model/inputs/uMeasurementTypes.h"
#include "protocol/uCvServerModule.h"
#include "reports/falwick/uFalwickDataTypes.h"
#include "reports/uChartHelper.h"
#include "reports/uChartUtils.h"
#include "reports/uItemsCSV.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/watchers/uSiteExportFolder.h"

#include <qcustomplot.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

using namespace std::chrono_literals;

constexpr int BlockVoltage = 1;
constexpr int BlockTemperature = 7;
constexpr int OhmicValue = 5;
constexpr int StringVoltage = 3;
constexpr int MaxCellVoltage = 90;
constexpr int UnknownStringState = 5;
// Compared with a type's device level: table rows for string readings need level 2, and extremes
// are calculated for types of level 3.
constexpr int StringLevel = 2;
constexpr int BlockLevel = 3;
constexpr int GraphWidth = 400;
constexpr int GraphHeight = 320;
constexpr int StatsRows = 4;
// A request follows the last one's answer only after 3 whole seconds.
constexpr auto RequestSpacing = 3s;

const QColor LimitLineColour(214, 45, 64);
const QColor WarningLineColour(255, 191, 59);
const QColor CellWarning(255, 182, 28);
const QColor CellAlarm(233, 75, 59);
const QColor GreyText(119, 119, 119);
const QColor InputAlarm(216, 73, 54);
const QColor InputNormal(127, 197, 35);

// The letters of the request cycles. QueueRequest switches on the same constants, so a new letter
// needs a case there as well.
constexpr char StringReadings = 'S';
constexpr char MinMax = 'M';
constexpr char InputNames = 'N';
constexpr char InputStates = 'I';

// The request cycles by mode; mode 2 asks for string readings every time.
const std::string &Cycle(int mode)
{
    // TimerUpdateTimer takes one letter per request. Here the names are asked for once in twelve
    // requests and the input states after every second reading.
    static const std::string leadAcid = "NSSISSISSISS";
    static const std::string withoutBlocks = "NSMSMISMSMISMSMISMSM";
    static const std::string lithium = "S";
    return mode == 0 ? leadAcid : mode == 1 ? withoutBlocks : lithium;
}

void SetList(TIntegerList &list, std::initializer_list<int> values)
{
    // Clearing first lets the lists be set again for each system without growing.
    list.Clear();
    for (const int value : values)
        list.Add(value);
}

bool Contains(const TIntegerList &list, int value)
{
    return list.IndexOf(value) >= 0;
}

std::vector<int> Channels(const TSupportedMeasurementType &type)
{
    // A type can be measured on several channels, given as comma text. When the list has no
    // entries the loops over it build no chart and no row.
    TIntegerList channels;
    channels.SetCommaDelimited(type.GetDeviceChannels());
    std::vector<int> result;
    for (int i = 0; i < channels.Count(); ++i)
        result.push_back(channels.Get(i));
    return result;
}

// Rounds halves to the even neighbour, as the controller's monoblock
// numbers are meant.
int RoundedMonoblock(double value)
{
    // 2.5 becomes 2 and 3.5 becomes 4 under the default rounding mode.
    return static_cast<int>(std::nearbyint(value));
}

std::string ValueText(int measurementType, double value)
{
    return DecodeMeasurementValue(measurementType, false, "", value);
}

void Announce(const std::string &text)
{
    if (const auto dialogs = ClientDialogs())
        dialogs->MessageDlg(text, platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}

void RegisterSnapshotClasses()
{
    // A static local is initialised once, so the registration runs at the first snapshot and later
    // calls do nothing.
    static const bool registered = [] {
        reports::RegisterFalwickClasses();
        return true;
    }();
    (void)registered;
}

// The jobs of a request carry the system they were queued for; the input
// jobs take the queue's stamp.
std::int32_t JobSystem(const TJob &job)
{
    // The two specific jobs are tested before the general one, so their own system number is used
    // even where a job matches both. An unknown job gives 0, which OnData drops.
    if (const auto *strings = dynamic_cast<const TDataPointWithLimitsForStringsJob *>(&job))
        return strings->DataR3300ID();
    if (const auto *minMax = dynamic_cast<const TMinMaxDataForStringsJob *>(&job))
        return minMax->DataR3300ID();
    if (const auto *rpc = dynamic_cast<const TRPCJob *>(&job))
        return rpc->R3300ID();
    return 0;
}

// Status colours fill a cell from one pixel inside its left and top edges,
// so coloured cells one above the other or side by side stay apart.
class TInsetFillDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The fill is painted here first, and the base class then draws the text over it. A cell
        // without a status has an empty brush and is left alone.
        const QVariant fill = index.data(Qt::BackgroundRole);
        if (fill.canConvert<QBrush>() && fill.value<QBrush>().style() != Qt::NoBrush)
            painter->fillRect(option.rect.adjusted(1, 1, 0, 0), fill.value<QBrush>());
        QStyledItemDelegate::paint(painter, option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The base class's paint fetches its options through this method. Leaving the brush in
        // would make it fill the whole cell and cover the one pixel gap.
        option->backgroundBrush = Qt::NoBrush;
    }
};

} // namespace

TStatusOverviewChart::TStatusOverviewChart() = default;
TStatusOverviewChart::~TStatusOverviewChart() = default;
// Moving or destroying an entry does not delete its plot; ClearData does that by hand. The move is
// noexcept, so a growing vector can move its entries.
TStatusOverviewChart::TStatusOverviewChart(TStatusOverviewChart &&) noexcept = default;
TStatusOverviewChart &TStatusOverviewChart::operator=(TStatusOverviewChart &&) noexcept = default;

// Builds the empty page. The widgets come first and the queue registration and the timer last, so
// neither an answer nor a tick can meet a page that is half built.
TStatusOverviewForm::TStatusOverviewForm(QWidget *owner, TClientMonitorQueue &queue) : TDataCollectorForm(owner, queue)
{
    // The swap to Fahrenheit is made before any chart, row or value exists.
    if (VeltoClientIniConsts().TemperatureUnit == "f")
        ChangeDisplayType(mdTemperatureC, mdTemperatureF);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(3);

    pnlWarningSlow = new QFrame(this);
    pnlWarningSlow->setObjectName("pnlWarningSlow");
    pnlWarningSlow->setAutoFillBackground(true);
    QPalette pink = pnlWarningSlow->palette();
    pink.setColor(QPalette::Window, QColor(254, 226, 226));
    pnlWarningSlow->setPalette(pink);
    auto *warning = new QHBoxLayout(pnlWarningSlow);
    lblWarningSlow = new QLabel(
            "Refresh rate is currently reduced due to other Velto processes communicating with the Monitor.",
            pnlWarningSlow);
    QFont bold = lblWarningSlow->font();
    bold.setBold(true);
    lblWarningSlow->setFont(bold);
    warning->addWidget(lblWarningSlow);
    pnlWarningSlow->hide();
    page->addWidget(pnlWarningSlow);

    PanelLithiumSystem = new QFrame(this);
    PanelLithiumSystem->setObjectName("PanelLithiumSystem");
    auto *lithium = new QHBoxLayout(PanelLithiumSystem);
    lithium->setContentsMargins(0, 0, 0, 0);
    gbSystemMeasurements = new QGroupBox("System Measurements", PanelLithiumSystem);
    gbSystemMeasurements->setObjectName("gbSystemMeasurements");
    auto *panels = new QGridLayout(gbSystemMeasurements);
    panels->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panels->setSpacing(2);
    lithium->addWidget(gbSystemMeasurements);
    PanelLithiumSystem->hide();
    page->addWidget(PanelLithiumSystem);

    pcPages = new QTabWidget(this);
    pcPages->setObjectName("pcPages");
    // Makes one scrolling chart page and hands the scroll area and the inner area back through the
    // two reference parameters. The charts become children of the inner area, and FlowCharts
    // arranges them in its grid.
    const auto chartPage = [this](const char *name, QScrollArea *&box, QWidget *&area) {
        auto *tab = new QWidget(pcPages);
        tab->setObjectName(name);
        auto *column = new QVBoxLayout(tab);
        column->setContentsMargins(0, 0, 0, 0);
        box = new QScrollArea(tab);
        box->setFrameShape(QFrame::NoFrame);
        // The inner area follows the width of the viewport; the charts have a fixed size, so a
        // grid that is taller than the page scrolls.
        box->setWidgetResizable(true);
        area = new QWidget;
        area->setAutoFillBackground(true);
        QPalette white = area->palette();
        white.setColor(QPalette::Window, Qt::white);
        area->setPalette(white);
        auto *flow = new QGridLayout(area);
        flow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The area was made without a parent; from here on the scroll area owns it.
        box->setWidget(area);
        column->addWidget(box);
        return tab;
    };
    tsGraph = chartPage("tsGraph", sbGraph, FGraphArea);
    pcPages->addTab(tsGraph, "Graph");
    tsStatistics = chartPage("tsStatistics", sbStatistics, FStatisticsArea);
    pcPages->addTab(tsStatistics, "Statistics");

    tsTabular = new QWidget(pcPages);
    tsTabular->setObjectName("tsTabular");
    auto *tabular = new QVBoxLayout(tsTabular);
    tabular->setContentsMargins(0, 0, 0, 0);
    VSTTable = new QTreeWidget(tsTabular);
    VSTTable->setObjectName("VSTTable");
    VSTTable->setRootIsDecorated(true);
    VSTTable->setUniformRowHeights(true);
    VSTTable->header()->setStretchLastSection(false);
    // setItemDelegate takes no ownership, so the tree is given as the delegate's parent and
    // deletes it.
    VSTTable->setItemDelegate(new TInsetFillDelegate(VSTTable));
    tabular->addWidget(VSTTable);
    pcPages->addTab(tsTabular, "Tabular");

    tsInputs = new QWidget(pcPages);
    tsInputs->setObjectName("tsInputs");
    auto *inputs = new QVBoxLayout(tsInputs);
    inputs->setContentsMargins(0, 0, 0, 0);
    VSTAlarmInputs = new QTreeWidget(tsInputs);
    VSTAlarmInputs->setObjectName("VSTAlarmInputs");
    VSTAlarmInputs->setRootIsDecorated(false);
    VSTAlarmInputs->setHeaderLabels({"", "Monitor", "Input", "Description", "State"});
    VSTAlarmInputs->setColumnWidth(0, 18);
    VSTAlarmInputs->setColumnWidth(3, 300);
    VSTAlarmInputs->setItemDelegate(new TInsetFillDelegate(VSTAlarmInputs));
    inputs->addWidget(VSTAlarmInputs);
    pcPages->addTab(tsInputs, "Inputs");
    pcPages->setCurrentWidget(tsGraph);
    page->addWidget(pcPages, 1);

    // The callback holds this page's address, so the page must be unregistered before it goes; the
    // destructor does that.
    Queue().RegisterClient(this, [this](TJob &job) { OnData(job); });
    TimerUpdate.SetInterval(UpdateInterval);
    TimerUpdate.SetOnTimer([this](TVCTimer &) { TimerUpdateTimer(); });
    TimerUpdate.SetEnabled(true);
}

TStatusOverviewForm::~TStatusOverviewForm()
{
    // Comes before ClearData, so that no answer is delivered to a page that is being emptied.
    Queue().UnRegisterClient(this);
    ClearData();
}

void TStatusOverviewForm::Start()
{
    // A failed request never came back: without this the page would show
    // the last data as live and ask for nothing.
    FLastRequestComplete = true;
    TDataCollectorForm::Start();
}

// Switches the page to another system. Everything shown is dropped before anything is loaded, so
// data of two systems cannot mix. A number of 0 or less leaves the page empty, and the timer then
// asks for nothing.
void TStatusOverviewForm::SetR3300ID(std::int32_t system)
{
    TDataCollectorForm::SetR3300ID(system);
    SetDataReady(false);
    ClearData();
    // A request still under way belongs to the former system and must not hold up the first
    // request for the new one. Its answer is dropped in OnData by the system number.
    FLastRequestComplete = true;
    if (system <= 0)
        return;
    const TWaitCursor hourglass;
    try {
        TCvR3300GuiMgr &controllers = TCvR3300GuiMgr::Singleton();
        FSiteName = controllers.GetSiteName(system);
        // Both the type and the subtype have to match. The result selects the request mode, the
        // table's rows and column widths, and the CSV writer.
        FMonitorIsLithium = controllers.GetMonitorType(system) == 2 && controllers.GetMonitorSubType(system) == 1;
        // Every switch starts again from mode 0 or 2. Mode 1 is entered later, in CalculateMinMax,
        // once the readings turn out to have no block values.
        FRequestMode = FMonitorIsLithium ? 2 : 0;
        SetFixedTypes();
        TCvServerModule server = ServerCalls();
        TIntegerList monoblockCounts;
        // Must come first, because the calls below pass on the string numbers it fills in.
        server.GetStringsAndMonoblockForSite(system, FStringNumbers, monoblockCounts);
        server.GetStringDetails(system, FStringNumbers, FStringDetails);
        // The order of the details is the order of the table's columns: UpdateTable takes column 1
        // from item 0, column 2 from item 1 and so on. Sorting later without rebuilding the table
        // would put values under the wrong heading.
        FStringDetails.SetSortFields("StringNumber");
        FStringDetails.SetSortAscending(true);
        FStringDetails.Sort();
        server.GetSupportedMeasurementTypes(system, FStringNumbers, -2, FMeasurementTypes);
        // String number 0 stands for the system itself here, and UpdateSystemStatistics reads the
        // values under the same number.
        server.GetSupportedMeasurementTypes(system, 0, 1, FSystemMeasurementTypes);
        // The builders use the types, the string details and the fixed lists, so they run after
        // all of them are loaded.
        BuildCharts();
        BuildTable();
        BuildSystemStatistics();
        UpdatePageVisibility();
        if (QWidget *active = pcPages->currentWidget())
            active->setFocus();
    } catch (...) {
        // If a call fails midway, the part already loaded is removed and the system is set to 0,
        // which keeps the timer from asking for a page without widgets. The caller still gets the
        // exception.
        ClearData();
        TDataCollectorForm::SetR3300ID(0);
        throw;
    }
}

// Decides which of the types the server reports are shown, and where. A type in none of these
// lists gets no chart, row or panel. The lists only filter: the order on the page follows the
// server's list of types.
void TStatusOverviewForm::SetFixedTypes()
{
    SetList(FChartMeasurementTypes, {3, 4, 2, 10, 11, 64, 63});
    SetList(FChartStatisticsTypes, {1, 6, 7, 5});
    SetList(FExtraTypes, {20, 21, 22, 23, 24, 25, 26, 27});
    SetList(FTableMeasurementTypes, {4, 11, 2, 10, 3, 23, 26, 27, 21, 64, 63, 90, 94});
    SetList(FTableStatisticsTypes, {1, 9, 7, 5, 13});
    SetList(FSystemStatisticsTypes, {80, 81, 82, 83, 84, 85, 86, 87});
}

// Returns the page to its empty state; also used by the destructor and after a failed load, so it
// has to work on a page that is only partly built.
void TStatusOverviewForm::ClearData()
{
    FStringNumbers.Clear();
    FStringDetails.Clear();
    FMeasurementTypes.Clear();
    FSystemMeasurementTypes.Clear();
    FPointBroker.Clear();
    FMinMaxData.Clear();
    FInputData.Clear();
    // This deletes the tree's items, so the pointers in FTableItems are invalid from here on, and
    // the three row vectors are emptied with it.
    VSTTable->clear();
    VSTTable->setColumnCount(1);
    FTableRows.clear();
    FTableItems.clear();
    FRowHidden.clear();
    VSTAlarmInputs->clear();
    for (auto *charts : {&FMeasurementCharts, &FStatisticsCharts})
        for (TStatusOverviewChart &chart : *charts) {
            // The helper goes before the plot it has drawn into. Deleting the plot also takes it
            // out of the area and its grid.
            chart.Helper.reset();
            delete chart.Chart;
        }
    FMeasurementCharts.clear();
    FStatisticsCharts.clear();
    for (TStatusOverviewStatsPanel *panel : FSystemStatisticsPanels)
        delete panel;
    FSystemStatisticsPanels.clear();
    PanelLithiumSystem->hide();
}

// Looks a chart up by its key in both lists. The pointer refers into a vector and is good only
// until the next chart is added; the callers here use it merely as a test for duplicates.
const TStatusOverviewChart *TStatusOverviewForm::FindChart(const std::string &key) const
{
    for (const auto *charts : {&FMeasurementCharts, &FStatisticsCharts})
        for (const TStatusOverviewChart &chart : *charts)
            if (chart.Key == key)
                return &chart;
    return nullptr;
}

TStatusOverviewChart TStatusOverviewForm::MakeChart(QWidget &page, const std::string &key, int measurementType,
                                                    int channel, bool statistics)
{
    TStatusOverviewChart entry;
    entry.Key = key;
    entry.MeasurementType = measurementType;
    entry.Channel = channel;
    // The plot is a child of the page's area, which is how FlowCharts finds it.
    entry.Chart = new QCustomPlot(&page);
    QCustomPlot &chart = *entry.Chart;
    chart.setObjectName(QString::fromStdString("Chart" + key));
    chart.setFixedSize(GraphWidth, GraphHeight);
    QLinearGradient gradient(0, 0, 0, GraphHeight);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(232, 232, 232));
    chart.setBackground(QBrush(gradient));
    chart.axisRect()->setBackground(Qt::white);
    chart.setInteractions(QCP::Interactions());
    chart.yAxis->setLabel(QString::fromStdString(GetMeasurementTypeAndSymbol(measurementType)));

    entry.Helper = std::make_unique<reports::TBarChartHelper>();
    reports::TBarChartHelperSettings &settings = entry.Helper->Settings();
    settings.SetView3D(false);
    settings.SetTitleVisible(false);
    settings.SetAutoScale(true);
    settings.SetLegendVisible(false);
    settings.SetHoveringEnabled(false);
    settings.SetLimitLineColor(LimitLineColour);
    settings.SetWarningLineColor(WarningLineColour);
    settings.SetLimitLineWidth(1);
    settings.SetWarningLineWidth(1);
    settings.SetLeftAxisIncrement(0.1);
    // The helper picks its values out of the records by field name, so these names have to agree
    // with the records later given to Execute.
    settings.SetLowLimitField("LowLimit");
    settings.SetHighLimitField("HighLimit");
    settings.SetLowWarningField("LowWarning");
    settings.SetHighWarningField("HighWarning");
    settings.SetXValueField("StringNumber");
    settings.SetXLabelField("DeviceName");
    // The server's description is preferred as the title; a type it does not list falls back to
    // the general name.
    const TSupportedMeasurementType *type = FMeasurementTypes.GetItemByPrimaryKey(measurementType);
    std::string title = type ? type->GetDescription() : GetName(measurementType);
    // A min/max chart draws two values for each string, the lowest and the highest, and no limit
    // lines. The reading charts get their limit switches from UpdateMeasurementCharts with each
    // answer.
    if (statistics) {
        chart.xAxis->setLabel(QString::fromStdString(GetName(measurementType) + " Min/Max"));
        settings.SetYValueField("MinValue");
        settings.SetXValueField2("StringNumber");
        settings.SetYValueField2("MaxValue");
        settings.SetLowLimit(false);
        settings.SetHighLimit(false);
        settings.SetLowWarning(false);
        settings.SetHighWarning(false);
    } else {
        // Channel 1 is named on the axis but not in the title: channel 1 gives "X 1" and the title
        // "X", channel 2 gives "X 2" and "X2".
        chart.xAxis->setLabel(QString::fromStdString(
                GetName(measurementType) + (channel > 0 ? " " + std::to_string(channel) : std::string())));
        settings.SetYValueField("Value");
        if (channel > 1)
            title += std::to_string(channel);
    }
    settings.SetTitle(title);
    settings.SetBarLegendTitle(title);
    // A widget created under a parent that is already visible stays hidden until it is shown.
    chart.show();
    return entry;
}

// Creates the charts that the loaded types call for. Plain readings go to the Graph page and extra
// types to the Statistics page, one chart per channel; types with extremes get a single min/max
// chart on the Graph page.
void TStatusOverviewForm::BuildCharts()
{
    for (const TSupportedMeasurementType *type : FMeasurementTypes.Records()) {
        const int measurementType = type->GetDeviceType();
        const bool measurement = Contains(FChartMeasurementTypes, measurementType);
        const bool extra = Contains(FExtraTypes, measurementType);
        if (measurement || extra) {
            for (const int channel : Channels(*type)) {
                // Reading charts have keys with a comma, such as "10,2", and min/max charts have
                // the bare type, such as "7", so the two kinds cannot collide. A type the server
                // lists twice finds its key taken and makes no second chart.
                const std::string key = std::to_string(measurementType) + "," + std::to_string(channel);
                if (!FindChart(key))
                    FMeasurementCharts.push_back(
                            MakeChart(measurement ? *FGraphArea : *FStatisticsArea, key, measurementType, channel, false));
            }
        } else if (Contains(FChartStatisticsTypes, measurementType)) {
            const std::string key = std::to_string(measurementType);
            if (!FindChart(key))
                FStatisticsCharts.push_back(MakeChart(*FGraphArea, key, measurementType, 0, true));
        }
    }
    FlowCharts();
}

void TStatusOverviewForm::FlowCharts()
{
    // Charts flow left to right, as many to a line as the page is wide.
    for (QWidget *area : {FGraphArea, FStatisticsArea}) {
        // The cast relies on chartPage having given the area a grid.
        auto *flow = static_cast<QGridLayout *>(area->layout());
        // At least one column, even when the page is narrower than a chart. With a viewport of
        // 1250 and a spacing of 6, 1242 / 406 gives 3 columns, so the fourth chart starts the
        // second line. The Graph page's width serves both pages.
        const int columns = std::max(1, (sbGraph->viewport()->width() - 8) / (GraphWidth + flow->spacing()));
        // In building order: reading charts and min/max charts mixed as
        // their types come.
        const QList<QCustomPlot *> charts = area->findChildren<QCustomPlot *>(Qt::FindDirectChildrenOnly);
        // All charts leave the grid before any is placed, so none stays in a cell of the former
        // arrangement when the number of columns changes.
        for (QCustomPlot *chart : charts)
            flow->removeWidget(chart);
        for (int i = 0; i < charts.size(); ++i)
            flow->addWidget(charts[i], i / columns, i % columns);
    }
}

void TStatusOverviewForm::resizeEvent(QResizeEvent *event)
{
    TDataCollectorForm::resizeEvent(event);
    // The number of columns depends on the width, so the charts are arranged anew on each resize.
    FlowCharts();
}

// Adds one row, under a parent or at the top level. The row type selects the caption here and the
// cell contents in CellText: 0 is the state, 3 a reading, 4 to 7 its limits, 10 the heading of a
// min/max block and 11 to 14 the values in it.
void TStatusOverviewForm::AddTableRow(const TStatusOverviewRow &row, QTreeWidgetItem *parent)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(VSTTable);
    std::string caption;
    switch (row.RowType) {
    case 0:
        caption = "State";
        break;
    case 3:
        caption = GetMeasurementNameAndSymbol(row.MeasurementType, row.Channel);
        break;
    case 4:
        caption = " - Low Limit";
        break;
    case 5:
        caption = " - High Limit";
        break;
    case 6:
        caption = " - Low Warning";
        break;
    case 7:
        caption = " - High Warning";
        break;
    case 10:
        caption = GetMeasurementTypeAndSymbol(row.MeasurementType) +
                  (row.Channel > 1 ? " " + std::to_string(row.Channel) : std::string());
        break;
    case 11:
        caption = " - Min Block";
        break;
    case 12:
        caption = " - Min Value";
        break;
    case 13:
        caption = " - Max Block";
        break;
    case 14:
        caption = " - Max Value";
        break;
    }
    item->setText(0, QString::fromStdString(caption));
    const bool heading = row.RowType == 0 || row.RowType == 3 || row.RowType == 10;
    // The fonts and colours are set for the columns that exist now, so the column count must be
    // set before the first row is added.
    for (int column = 0; column < VSTTable->columnCount(); ++column) {
        if (heading) {
            QFont font = item->font(column);
            font.setBold(true);
            item->setFont(column, font);
        } else {
            item->setForeground(column, GreyText);
        }
    }
    // The three vectors share one index, by which UpdateTable finds the item and the hidden flag
    // of a row.
    FTableRows.push_back(row);
    FTableItems.push_back(item);
    FRowHidden.push_back(false);
}

// Builds the rows and columns without values; UpdateTable fills in the cells when readings arrive.
void TStatusOverviewForm::BuildTable()
{
    VSTTable->clear();
    FTableRows.clear();
    FTableItems.clear();
    FRowHidden.clear();
    // The first column holds the captions and has an empty heading, so string columns start at 1.
    QStringList headings{""};
    for (const TStringDetail *string : FStringDetails.Records())
        headings << QString::fromStdString(string->GetStringName());
    VSTTable->setColumnCount(static_cast<int>(headings.size()));
    VSTTable->setHeaderLabels(headings);
    VSTTable->setColumnWidth(0, 200);
    for (int column = 1; column < VSTTable->columnCount(); ++column)
        VSTTable->setColumnWidth(column, FMonitorIsLithium ? 80 : 200);

    AddTableRow({0, 0, 0}, nullptr);
    // Adds a heading row and its child rows, which take over its type and channel.
    const auto withChildren = [this](const TStatusOverviewRow &row, std::initializer_list<int> children) {
        AddTableRow(row, nullptr);
        // Taken before the children are added, because each of them becomes the new last item.
        QTreeWidgetItem *parent = FTableItems.back();
        for (const int child : children)
            AddTableRow({child, row.MeasurementType, row.Channel}, parent);
    };
    // Tells whether the same row is already there, as the server can list a type more than once.
    const auto present = [this](int rowType, int measurementType, int channel) {
        return std::any_of(FTableRows.begin(), FTableRows.end(), [&](const TStatusOverviewRow &row) {
            return row.RowType == rowType && row.MeasurementType == measurementType && row.Channel == channel;
        });
    };
    // A lithium system gets its readings on channel 0 without limit rows, then the lowest and
    // highest value of two types without their block numbers. The return keeps the rows of the
    // other systems out.
    if (FMonitorIsLithium) {
        for (const TSupportedMeasurementType *type : FMeasurementTypes.Records())
            if (Contains(FTableMeasurementTypes, type->GetDeviceType()) && !present(3, type->GetDeviceType(), 0))
                AddTableRow({3, type->GetDeviceType(), 0}, nullptr);
        withChildren({10, BlockVoltage, 0}, {12, 14});
        withChildren({10, BlockTemperature, 0}, {12, 14});
        return;
    }
    // One reading row for each type and channel, with its four limits below it. UpdateTable later
    // hides the limit rows for which no limit is set.
    for (const TSupportedMeasurementType *type : FMeasurementTypes.Records())
        if (type->GetDeviceLevel() == StringLevel && Contains(FTableMeasurementTypes, type->GetDeviceType()))
            for (const int channel : Channels(*type))
                if (!present(3, type->GetDeviceType(), channel))
                    withChildren({3, type->GetDeviceType(), channel}, {4, 5, 6, 7});
    // One min/max block per type, whatever its channels. The duplicate test therefore compares the
    // type alone, and the first channel is used, or 0 when there is none.
    for (const TSupportedMeasurementType *type : FMeasurementTypes.Records())
        if (Contains(FTableStatisticsTypes, type->GetDeviceType()) &&
            !std::any_of(FTableRows.begin(), FTableRows.end(), [&](const TStatusOverviewRow &row) {
                return row.RowType == 10 && row.MeasurementType == type->GetDeviceType();
            })) {
            const std::vector<int> channels = Channels(*type);
            withChildren({10, type->GetDeviceType(), channels.empty() ? 0 : channels.front()}, {11, 12, 13, 14});
        }
}

void TStatusOverviewForm::BuildSystemStatistics()
{
    auto *panels = static_cast<QGridLayout *>(gbSystemMeasurements->layout());
    for (const TSupportedMeasurementType *type : FSystemMeasurementTypes.Records()) {
        if (!Contains(FSystemStatisticsTypes, type->GetDeviceType()))
            continue;
        auto *panel = new TStatusOverviewStatsPanel(gbSystemMeasurements);
        panel->SetMeasurementType(type->GetDeviceType());
        // With four rows the panel at index 5 goes to row 1 of column 1.
        const int at = static_cast<int>(FSystemStatisticsPanels.size());
        // Top to bottom, then left to right.
        panels->addWidget(panel, at % StatsRows, at / StatsRows);
        FSystemStatisticsPanels.push_back(panel);
    }
    // A system without such types does not show an empty box.
    PanelLithiumSystem->setVisible(!FSystemStatisticsPanels.empty());
}

void TStatusOverviewForm::UpdatePageVisibility()
{
    const bool lithium = FRequestMode == 2;
    // The tabs are hidden, not removed, so they can come back when another system is selected. The
    // Statistics tab needs at least one chart in its area.
    pcPages->setTabVisible(pcPages->indexOf(tsStatistics),
                           !lithium && FStatisticsArea->findChildren<QCustomPlot *>().size() > 0);
    pcPages->setTabVisible(pcPages->indexOf(tsInputs), !lithium);
}

// Runs on every tick and queues at most one request. Nothing is asked for while the form is not
// selected or not visible, or no system is set.
void TStatusOverviewForm::TimerUpdateTimer()
{
    if (!FFormSelected || !isVisible() || R3300ID() <= 0)
        return;
    UpdatePageVisibility();
    // Both conditions have to hold: the last request has been answered, and three seconds have
    // passed since it was queued. A slow server is therefore not given a second request on top of
    // the first.
    if (!FLastRequestComplete || KroClockNow() - FLastRequest < RequestSpacing)
        return;
    const std::string &cycle = Cycle(FRequestMode);
    if (FRequestMode == 2) {
        QueueRequest(StringReadings);
        return;
    }
    // The index counts from 1. Past the last letter the tick only goes back to the start, and the
    // next tick sends the first request of the new round.
    if (FRequestIndex > static_cast<int>(cycle.size())) {
        FRequestIndex = 1;
        return;
    }
    // The index is kept when the mode changes. At index 3 a switch from mode 0 to mode 1 continues
    // with the third letter of the longer cycle, an M, so the extremes are asked for next.
    const char kind = cycle[static_cast<std::size_t>(FRequestIndex - 1)];
    ++FRequestIndex;
    QueueRequest(kind);
}

void TStatusOverviewForm::QueueRequest(char kind)
{
    // Cleared before the job is pushed, since OnData sets it again when the answer arrives. Until
    // then the timer queues nothing.
    FLastRequestComplete = false;
    FLastRequest = KroClockNow();
    FLastRequestKind = kind;
    switch (kind) {
    case StringReadings: {
        auto *job = new TDataPointWithLimitsForStringsJob(this, R3300ID());
        // Both string jobs take the string numbers loaded with the system, so they ask for the
        // same strings the table shows.
        job->SetStringNumbers(FStringNumbers);
        Queue().Push(job);
        break;
    }
    case MinMax: {
        auto *job = new TMinMaxDataForStringsJob(this, R3300ID());
        job->SetStringNumbers(FStringNumbers);
        Queue().Push(job);
        break;
    }
    case InputNames:
        Queue().Push(new TInputNameJob(this));
        break;
    case InputStates:
        Queue().Push(new TInputStateJob(this));
        break;
    }
}

void TStatusOverviewForm::OnData(TJob &job)
{
    // Any answer frees the way for the next request, even one that is dropped in the next step.
    FLastRequestComplete = true;
    // An answer queued for a system that has since been left must not reach the new system's
    // charts and table.
    if (JobSystem(job) != R3300ID() || R3300ID() <= 0)
        return;
    // Decided anew with each accepted answer, so the banner disappears after the first one that is
    // quick enough.
    pnlWarningSlow->setVisible(job.JobTime() > VeltoClientIniConsts().RpcSlowDataTime);
    if (auto *strings = dynamic_cast<TDataPointWithLimitsForStringsJob *>(&job)) {
        TDataPointWithLimits readings;
        strings->GetData(readings);
        // The order matters: the readings are stored first, the extremes are calculated from them,
        // and the charts, panels and table are drawn from both.
        FPointBroker.UpdateData(readings);
        CalculateMinMax();
        UpdateMeasurementCharts();
        UpdateStatisticsCharts();
        UpdateSystemStatistics();
        UpdateTable();
        SetDataReady(true);
    } else if (auto *minMax = dynamic_cast<TMinMaxDataForStringsJob *>(&job)) {
        // Used when the server supplies the extremes. The readings have not changed, so only the
        // min/max charts and the table are refreshed.
        FMinMaxData.Assign(minMax->Data());
        UpdateStatisticsCharts();
        UpdateTable();
        SetDataReady(true);
    } else if (auto *names = dynamic_cast<TInputNameJob *>(&job)) {
        // Names and states come in separate answers and are merged into one list, so the arrival
        // of one does not wipe out the other.
        FInputData.Merge(names->Data());
        UpdateInputs();
    } else if (auto *states = dynamic_cast<TInputStateJob *>(&job)) {
        FInputData.Merge(states->Data());
        UpdateInputs();
    }
}

// Fills FMinMaxData in one of three ways: from extremes that arrive as ordinary readings, by
// leaving it to the server when there are no block readings, or by calculating it from the block
// readings.
void TStatusOverviewForm::CalculateMinMax()
{
    const int system = R3300ID();
    // A single reading of this type anywhere in the system is enough to choose the first way.
    if (FPointBroker.GetDataPoint(system, AnyDataPointField, AnyDataPointField, MaxCellVoltage)) {
        FMinMaxData.Clear();
        // (device type, highest value, its monoblock, lowest value, its monoblock)
        struct TRoles {
            int DeviceType, Max, MaxBlock, Min, MinBlock;
        };
        for (int i = 0; i < FStringNumbers.Count(); ++i) {
            const int stringNumber = FStringNumbers.Get(i);
            // Makes two records per string, for types 1 and 7. For type 1 the highest value is
            // read from type 90 and its block number from 91, the lowest from 94 and 95.
            for (const TRoles roles : {TRoles{1, 90, 91, 94, 95}, TRoles{7, 98, 99, 102, 103}}) {
                TMinMaxData &record = *FMinMaxData.Add();
                record.SetR3300ID(system);
                record.SetStringNumber(stringNumber);
                record.SetDeviceType(roles.DeviceType);
                // All values start as "no measurement", so a reading that is missing shows as a
                // blank and not as a zero.
                record.SetMinMB(static_cast<int>(NoMeasurementValue));
                record.SetMinValue(NoMeasurementValue);
                record.SetMaxMB(static_cast<int>(NoMeasurementValue));
                record.SetMaxValue(NoMeasurementValue);
                record.SetAverage(NoMeasurementValue);
                record.SetVariation(NoMeasurementValue);
                const auto reading = [&](int type) { return FPointBroker.GetDataPoint(system, stringNumber, 0, type); };
                if (const TDataPointWithLimit *max = reading(roles.Max)) {
                    record.SetMaxValue(max->GetValue());
                    record.SetDeviceName(max->GetDeviceName());
                }
                // Block numbers arrive as floating point readings and are rounded to whole
                // numbers.
                if (const TDataPointWithLimit *block = reading(roles.MaxBlock))
                    record.SetMaxMB(RoundedMonoblock(block->GetValue()));
                if (const TDataPointWithLimit *min = reading(roles.Min)) {
                    record.SetMinValue(min->GetValue());
                    record.SetDeviceName(min->GetDeviceName());
                }
                if (const TDataPointWithLimit *block = reading(roles.MinBlock))
                    record.SetMinMB(RoundedMonoblock(block->GetValue()));
                record.EndUpdate();
            }
        }
        return;
    }
    // Tests whether there is any block voltage at all. Without one nothing can be calculated, and
    // the records already held are left as they are.
    if (!FPointBroker.GetDataPoint(system, AnyDataPointField, AnyDataPointField, BlockVoltage)) {
        // Without block readings the server keeps the extremes; a lithium
        // system asks for nothing but string readings whatever they hold.
        if (FRequestMode != 2)
            FRequestMode = 1;
        return;
    }
    FMinMaxData.Clear();
    // Only block types have extremes to search for. Each of them gives one record per string, also
    // when the string has no readings of that type.
    for (const TSupportedMeasurementType *type : FMeasurementTypes.Records()) {
        if (type->GetDeviceLevel() != BlockLevel)
            continue;
        for (int i = 0; i < FStringNumbers.Count(); ++i) {
            const int stringNumber = FStringNumbers.Get(i);
            const TDataPointStatistics statistics =
                    FPointBroker.CalculateStatistics(system, stringNumber, type->GetDeviceType());
            TMinMaxData &record = *FMinMaxData.Add();
            record.SetR3300ID(system);
            record.SetStringNumber(stringNumber);
            record.SetDeviceType(type->GetDeviceType());
            record.SetMinMB(statistics.MinMonoblock);
            record.SetMinValue(statistics.MinValue);
            record.SetMaxMB(statistics.MaxMonoblock);
            record.SetMaxValue(statistics.MaxValue);
            record.SetAverage(statistics.Average);
            record.SetVariation(statistics.Variation);
            record.EndUpdate();
        }
    }
    // The charts copy the records in this order, so their bars run by string number.
    FMinMaxData.SetSortFields("StringNumber");
    FMinMaxData.SetSortAscending(true);
    FMinMaxData.Sort();
}

void TStatusOverviewForm::UpdateMeasurementCharts()
{
    const int system = R3300ID();
    for (TStatusOverviewChart &chart : FMeasurementCharts) {
        const int type = chart.MeasurementType;
        reports::TBarChartHelperSettings &settings = chart.Helper->Settings();
        // Asked for the whole system, not per string: the limit line is switched on for the chart
        // if the type has such a limit.
        const TDataPointLimitsSet limits = FPointBroker.MeasurementTypeHasLimitsSet(system, AnyDataPointField, type);
        settings.SetLowLimit(limits.LowLimit);
        settings.SetHighLimit(limits.HighLimit);
        settings.SetLowWarning(limits.LowWarning);
        settings.SetHighWarning(limits.HighWarning);
        TDataPointWithLimits readings;
        FPointBroker.GetDataPointsForString(system, AnyDataPointField, chart.Channel, type, readings);
        for (TDataPointWithLimit *reading : readings.Records()) {
            // The value and its four limits are converted together, so bars and limit lines share
            // one scale and unit.
            reading->SetValue(ConvertValue(type, reading->GetValue()));
            reading->SetLowLimit(ConvertValue(type, reading->GetLowLimit()));
            reading->SetHighLimit(ConvertValue(type, reading->GetHighLimit()));
            reading->SetLowWarning(ConvertValue(type, reading->GetLowWarning()));
            reading->SetHighWarning(ConvertValue(type, reading->GetHighWarning()));
        }
        // The helper fills the plot, the ranges are fitted to it, and only replot puts the result
        // on the screen.
        chart.Helper->Execute(chart.Chart, readings, "default");
        FitPlotToChart(*chart.Chart);
        chart.Chart->replot();
    }
}

void TStatusOverviewForm::UpdateStatisticsCharts()
{
    for (TStatusOverviewChart &chart : FStatisticsCharts) {
        const int type = chart.MeasurementType;
        // Works on copies, because the table reads the stored records as well and they must stay
        // in their original unit. For the spread, 5 degrees Celsius shown in Fahrenheit become 5 x
        // (33.8 - 32) = 9, not 41.
        TMinMaxDatas entries;
        for (const TMinMaxData *entry : FMinMaxData.Records()) {
            if (entry->GetDeviceType() != type)
                continue;
            TMinMaxData &shown = *entries.Add();
            shown.Assign(*entry);
            shown.SetMinValue(ConvertValue(type, entry->GetMinValue()));
            shown.SetMaxValue(ConvertValue(type, entry->GetMaxValue()));
            shown.SetAverage(ConvertValue(type, entry->GetAverage()));
            // A spread is only scaled: the unit's step, without its offset.
            if (IsValidMeasurement(entry->GetVariation()))
                shown.SetVariation(entry->GetVariation() * (ConvertValue(type, 1) - ConvertValue(type, 0)));
            shown.EndUpdate();
        }
        // With no record for its type the chart keeps its last picture.
        if (entries.Count() == 0)
            continue;
        // The same records are passed twice: the first set supplies the MinValue bars and the
        // second the MaxValue bars.
        chart.Helper->Execute(chart.Chart, entries, "default", entries);
        FitPlotToChart(*chart.Chart);
        chart.Chart->replot();
    }
}

// Reads the system's own values, kept under string 0 and block 0. A panel without a reading keeps
// the value it had.
void TStatusOverviewForm::UpdateSystemStatistics()
{
    for (TStatusOverviewStatsPanel *panel : FSystemStatisticsPanels)
        if (const TDataPointWithLimit *reading = FPointBroker.GetDataPoint(R3300ID(), 0, 0, panel->DeviceType()))
            panel->SetValue(LithiumDisplayValue(panel->DeviceType(), false, reading->GetValue()));
}

// Gives the text of one cell from the stored data. Empty text means that there is no value, or
// that the row is the heading of a min/max block, which has none.
std::string TStatusOverviewForm::CellText(const TStatusOverviewRow &row, int stringNumber) const
{
    const int system = R3300ID();
    if (row.RowType == 0) {
        // The state of a string is carried by its string voltage reading; when that is missing,
        // the unknown state is shown.
        const TDataPointWithLimit *voltage = FPointBroker.GetDataPoint(system, stringNumber, 0, StringVoltage);
        return StringEnumToStringState(voltage ? voltage->GetLimitsStringState() : UnknownStringState);
    }
    if (row.RowType >= 3 && row.RowType <= 7) {
        const TDataPointWithLimit *reading =
                FPointBroker.GetDataPoint(system, stringNumber, row.Channel, row.MeasurementType);
        if (!reading)
            return {};
        // The array follows the order of row types 3 to 7, so row type 6 takes index 3, the low
        // warning. Changing one order means changing the other.
        const double values[] = {reading->GetValue(), reading->GetLowLimit(), reading->GetHighLimit(),
                                 reading->GetLowWarning(), reading->GetHighWarning()};
        return ValueText(row.MeasurementType, values[row.RowType - 3]);
    }
    if (row.RowType >= 11 && row.RowType <= 14) {
        // The first record for this type and string is used. CalculateMinMax and the server's
        // answer fill the same list, so the row does not depend on where the extremes came from.
        for (const TMinMaxData *entry : FMinMaxData.Records())
            if (entry->GetDeviceType() == row.MeasurementType && entry->GetStringNumber() == stringNumber) {
                switch (row.RowType) {
                case 11:
                    // A block number that is not a valid measurement gives a blank cell instead of
                    // the placeholder number.
                    return IsValidMeasurement(entry->GetMinMB()) ? std::to_string(entry->GetMinMB()) : std::string();
                case 12:
                    return ValueText(row.MeasurementType, entry->GetMinValue());
                case 13:
                    return IsValidMeasurement(entry->GetMaxMB()) ? std::to_string(entry->GetMaxMB()) : std::string();
                default:
                    return ValueText(row.MeasurementType, entry->GetMaxValue());
                }
            }
    }
    return {};
}

// Refreshes the text and colour of all cells in place; rows and columns stay as BuildTable made
// them.
void TStatusOverviewForm::UpdateTable()
{
    const int system = R3300ID();
    bool visibilityChanged = false;
    for (std::size_t i = 0; i < FTableRows.size(); ++i) {
        const TStatusOverviewRow &row = FTableRows[i];
        QTreeWidgetItem *item = FTableItems[i];
        // Looks only at limit rows that are still shown. Once hidden, a row stays hidden until the
        // table is built again.
        if (row.RowType >= 4 && row.RowType <= 7 && !FRowHidden[i]) {
            const TDataPointLimitsSet set =
                    FPointBroker.MeasurementTypeHasLimitsSet(system, AnyDataPointField, row.MeasurementType);
            // Same order as row types 4 to 7, so type 5 reads the high limit at index 1.
            const bool shown[] = {set.LowLimit, set.HighLimit, set.LowWarning, set.HighWarning};
            if (!shown[row.RowType - 4]) {
                FRowHidden[i] = true;
                item->setHidden(true);
                visibilityChanged = true;
            }
        }
        for (int column = 1; column < VSTTable->columnCount(); ++column) {
            // Column 1 belongs to the first string detail, as the headings were made from the same
            // sorted list.
            const int stringNumber = FStringDetails.GetItem(column - 1)->GetStringNumber();
            item->setText(column, QString::fromStdString(CellText(row, stringNumber)));
            if (row.RowType != 3)
                continue;
            // Starts empty, so a cell loses its colour when the warning or alarm is over. The
            // alarm is tested last and replaces the warning colour when both are set.
            QBrush fill;
            if (const TDataPointWithLimit *reading =
                        FPointBroker.GetDataPoint(system, stringNumber, row.Channel, row.MeasurementType)) {
                if (reading->GetInWarning())
                    fill = CellWarning;
                if (reading->GetInAlarm())
                    fill = CellAlarm;
            }
            item->setBackground(column, fill);
        }
    }
    // Runs at each refresh, so a row folded by the user opens again with the next answer.
    VSTTable->expandAll();
    // The current item may be one of the rows just hidden, so the first row becomes current;
    // NoUpdate leaves the selection unchanged.
    if (visibilityChanged && VSTTable->topLevelItemCount() > 0)
        VSTTable->setCurrentItem(VSTTable->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    VSTTable->viewport()->update();
}

// Rebuilds the whole list from the merged inputs, ordered by input number, instead of matching
// rows to inputs.
void TStatusOverviewForm::UpdateInputs()
{
    FInputData.SetSortFields("InputID");
    FInputData.SetSortAscending(true);
    FInputData.Sort();
    VSTAlarmInputs->clear();
    for (const TInput *input : FInputData.Records()) {
        auto *item = new QTreeWidgetItem(VSTAlarmInputs);
        item->setBackground(0, input->GetAlarmState() ? InputAlarm : InputNormal);
        // Address 0 is shown as the master, any other by its number.
        item->setText(1, input->GetModbus() == 0 ? QString("Master") : QString::number(input->GetModbus()));
        item->setText(2, QString::number(input->GetInputID()));
        item->setText(3, QString::fromStdString(input->GetDescription()));
        item->setText(4, input->GetInputState() ? "Closed" : "Open");
    }
}

std::string TStatusOverviewForm::ReportFileName() const
{
    return "Status Overview - " + SiteNameToPathComponent(FSiteName) + " - " + FileNameDateTime(Now()) +
           " - SO.CSV";
}

std::string TStatusOverviewForm::SnapshotFileName() const
{
    return "Status Overview Snapshot - " + SiteNameToPathComponent(FSiteName) + " - " + FileNameDateTime(Now()) +
           ".DAT";
}

// Asks for the formats, fetches the readings once and writes the chosen files from that one set,
// so a report and a snapshot saved together agree.
void TStatusOverviewForm::SaveToFile()
{
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    if (R3300ID() <= 0) {
        if (dialogs)
            dialogs->ShowMessage("Please select a System first");
        return;
    }
    TBrenlowTypesDialog choice(this);
    // Accepting the dialog with neither format ticked counts as cancelling.
    if (choice.exec() != QDialog::Accepted || (!choice.GetCSVReportChecked() && !choice.GetDATReportChecked()))
        return;
    TFormWait wait(this);
    wait.GetMBStat(R3300ID());
    // After a cancel or a failure the data may be incomplete, so no file is written.
    if (wait.HasCancelled() || wait.HasFailed())
        return;
    if (choice.GetCSVReportChecked())
        SaveCSVReport(wait.Data());
    if (choice.GetDATReportChecked())
        SaveSnapshot(wait.Data());
}

void TStatusOverviewForm::SaveCSVReport(const TDataPointWithLimits &readings)
{
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    if (!dialogs)
        return;
    platform::TFileDialogOptions options;
    options.Title = "Save string overview report";
    options.Folder = StringDetailFolder();
    options.FileName = ReportFileName();
    options.Filter = "(*.csv)";
    // An empty result means that the user cancelled the dialog.
    std::optional<std::string> chosen = dialogs->SaveFileName(options);
    if (!chosen)
        return;
    // The extension is added only when there is none: "north" becomes "north.csv", while
    // "north.txt" stays as it is.
    if (std::filesystem::path(*chosen).extension().empty())
        *chosen += ".csv";
    try {
        // A broker of its own keeps these readings apart from the live ones behind the charts.
        TDataPointWithLimitBroker broker;
        broker.UpdateData(readings);
        const std::string unit = VeltoClientIniConsts().TemperatureUnit;
        const std::unique_ptr<TDataPointWithLimitCSVWriter> writer =
                FMonitorIsLithium ? std::make_unique<TLithiumDataPointWithLimitCSVWriter>(R3300ID(), unit)
                                  : std::make_unique<TDataPointWithLimitCSVWriter>(R3300ID(), unit);
        TCvServerModule server = ServerCalls();
        // The strings are written in the order of the table's columns, each with the types the
        // server supports for that string.
        for (const TStringDetail *string : FStringDetails.Records()) {
            const int stringNumber = string->GetStringNumber();
            TDataPointWithLimits ofString;
            broker.GetDataPoints(R3300ID(), stringNumber, AnyDataPointField, AnyDataPointField, ofString);
            TSupportedMeasurementTypes types;
            server.GetSupportedMeasurementTypes(R3300ID(), stringNumber, -2, types);
            writer->AddStringData(string->GetStringName(), stringNumber, types,
                                  broker.GetStringState(R3300ID(), stringNumber), ofString);
        }
        // The file is written once all strings are collected. A server call that fails before this
        // point is reported by the same message, and no file is written.
        writer->SaveToFile(*chosen);
    } catch (const std::exception &e) {
        Announce("Unable to save file " + *chosen + " .\r\n" + e.what());
    }
}

void TStatusOverviewForm::WriteSnapshot(std::int32_t system, const TDataPointWithLimits &readings,
                                        const std::string &fileName)
{
    RegisterSnapshotClasses();
    TDataPointWithLimitBroker broker;
    broker.UpdateData(readings);
    std::vector<int> strings;
    // The strings, and below them the blocks, are listed from the readings themselves, so the
    // snapshot has one record for each block that was measured.
    broker.ListStrings(system, AnyDataPointField, strings);
    reports::TPreDischargeMonoblockDatas records;
    for (const int stringNumber : strings) {
        std::vector<int> monoblocks;
        broker.ListMonoblocks(system, stringNumber, AnyDataPointField, monoblocks);
        for (const int monoblock : monoblocks) {
            reports::TPreDischargeMonoblockData &record = *records.Add();
            record.SetStringNumber(stringNumber);
            record.SetMonoblock(monoblock);
            // A block that lacks one of the three values still gets its record, with "no
            // measurement" in that place.
            const auto value = [&](int type) {
                const TDataPointWithLimit *reading = broker.GetDataPoint(system, stringNumber, monoblock, type);
                return reading ? reading->GetValue() : NoMeasurementValue;
            };
            record.SetVoltage(value(BlockVoltage));
            record.SetTemp(value(BlockTemperature));
            record.SetImpedance(value(OhmicValue));
            record.EndUpdate();
        }
    }
    TItemsCSV csv;
    csv.SetFilename(fileName);
    // The writer is given a pointer, so the records have to exist until Write has finished.
    csv.SetItems(&records);
    csv.Write();
}

void TStatusOverviewForm::SaveSnapshot(const TDataPointWithLimits &readings)
{
    const std::string folder = StringDetailFolder() + "/Snapshots";
    const std::string fileName = folder + "/" + SnapshotFileName();
    try {
        std::error_code ignored;
        // A folder that already exists is no error. A failure is not reported here, and the write
        // is attempted all the same.
        std::filesystem::create_directories(folder, ignored);
        WriteSnapshot(R3300ID(), readings, fileName);
    } catch (const std::exception &e) {
        Announce("Unable to save file " + fileName + " .\r\n" + e.what());
    }
}
