#include "client/shell/uAlarmStatusView.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uVeltoConstants.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvR3300Lookup.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/shell/uAlarmNotifyDialog.h"
#include "client/shell/uClientAlarmManager.h"
#include "client/shell/uEventsQuery.h"
#include "client/shell/uWaitCursor.h"
#include "client/views/uViewControls.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uR3302AlarmDefinitions.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/users/uVeltoAction.h"
#include "protocol/uCvServerModule.h"
#include "model/rules/uR3300AlarmDefinitions.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

const QStringList ColumnHeadings = {"", "Received Time", "Monitor Time", "System", "Location", "Description", "Value"};
const std::vector<int> ColumnWidths = {10, 160, 160, 200, 200, 350, 150};
// The ambient temperature error of an R3302, a channel's alarm.
constexpr int AmbientTemperatureErrorDefinition = 92;
constexpr int LithiumSubType = 1;
constexpr int DashboardSource = 3;
constexpr int FilterRowHeight = 24;
constexpr int FilterBaseHeight = 102;

void Join(std::string &text, const std::string &part)
{
    if (part.empty())
        return;
    if (!text.empty())
        text += ' ';
    text += part;
}

std::string Formatted(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

template <class T> int Order(const T &first, const T &second)
{
    return first < second ? -1 : (second < first ? 1 : 0);
}

int CompareText(const std::string &first, const std::string &second)
{
    return QString::compare(QString::fromStdString(first), QString::fromStdString(second), Qt::CaseInsensitive);
}

// A drop-down entry's number, or "any" without a selected entry.
int SelectedNumber(const QComboBox &box)
{
    return box.currentIndex() < 0 ? TEventsQuery::Any : box.currentData().toInt();
}

void Fill(QComboBox &box, const std::vector<std::pair<QString, int>> &entries)
{
    const QSignalBlocker quiet(box);
    box.clear();
    for (const auto &[text, number] : entries)
        box.addItem(text, number);
    box.setCurrentIndex(0);
}

} // namespace

// ---- The texts ----

std::string DescribeLocation(const TCvEvent &event, const TVeltoAlarmDefinitions &alarmTypes,
                             const TAlarmEventSystem &system)
{
    std::string text;
    const int type = event.GetVeltoAlarmTypeId();
    const int string = event.GetStringNumber();
    const int block = event.GetMonoblockNumber();
    const auto stringName = [&] {
        return system.StringName ? system.StringName(string) : "String " + std::to_string(string);
    };
    if (event.GetMonitorType() == 1 && event.GetEventSource() == DashboardSource)
        Join(text, "Dashboard");
    if (event.GetMonitorType() == 2) {
        if (string > 0)
            Join(text, stringName());
        if (system.MonitorSubType != LithiumSubType) {
            if (alarmTypes.HasMonoblockNumber(type) && block > 0) {
                const auto *r3302 = dynamic_cast<const TCvEvR3302 *>(&event);
                const bool channel = r3302 && r3302->GetAlarmDefinitionId() == AmbientTemperatureErrorDefinition;
                Join(text, (channel ? "Channel " : "Block ") + std::to_string(block));
            }
        } else if (block > 0) {
            Join(text, "Cell " + std::to_string(block));
        }
        return text;
    }
    if (string > 0)
        Join(text, stringName());
    if (alarmTypes.HasMonoblockNumber(type) && block > 0)
        Join(text, "Block " + std::to_string(block));
    if (alarmTypes.HasChannelNumber(type) && block > 0)
        Join(text, "Channel " + std::to_string(block));
    return text;
}

std::string DescribeAlarm(const TCvEvent &event, const TVeltoAlarmDefinitions &alarmTypes,
                          const TR3300AlarmDefinitions &r3300, const TR3302AlarmDefinitions &r3302)
{
    if (const auto *alarm = dynamic_cast<const TCvEvR3302 *>(&event))
        return r3302.GetDescription(alarm->GetAlarmDefinitionId());
    std::string text = r3300.GetDescription(event.GetEventTypeID());
    const int type = event.GetVeltoAlarmTypeId();
    if (alarmTypes.HasReadingState(type)) {
        switch (event.GetReadingState()) {
        case 2: Join(text, "Low"); break;
        case 1: Join(text, "High"); break;
        default: break;
        }
    }
    if (alarmTypes.HasStringState(type)) {
        switch (event.GetStringState()) {
        case 5: Join(text, "Unknown"); break;
        case 1: Join(text, "Idle"); break;
        case 2: Join(text, "Float"); break;
        case 3: Join(text, "Charge"); break;
        case 4: Join(text, "Discharge"); break;
        default: break;
        }
    }
    return text;
}

std::string AlarmListTime(TDateTime value)
{
    return value.Value == std::floor(value.Value) ? DisplayDate(value) : TableDateTime(value);
}

std::string DescribeLimits(double low, double high)
{
    const bool hasLow = low != NoMeasurementValue;
    const bool hasHigh = high != NoMeasurementValue;
    if (hasLow && hasHigh)
        return Formatted(low) + " - " + Formatted(high);
    if (hasLow)
        return Formatted(low);
    if (hasHigh)
        return Formatted(high);
    return {};
}

QColor GetEventColor(int severity)
{
    switch (severity) {
    case 0: return {128, 128, 128};
    case 2: return {237, 216, 60};
    case 3: return {90, 147, 172};
    default: return {216, 73, 54};
    }
}

std::string CsvLine(const std::vector<std::string> &fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const std::string &field = fields[i];
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            line += field;
            continue;
        }
        line += '"';
        for (const char c : field) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

// ---- The view ----

TAlarmStatusView::TAlarmStatusView(QWidget *parent)
    : TBaseVeltoForm(parent), FAlarmDefinitions(std::make_unique<TVeltoAlarmDefinitions>()),
      FR3300AlarmDefinitions(std::make_unique<TR3300AlarmDefinitions>()),
      FR3302AlarmDefinitions(std::make_unique<TR3302AlarmDefinitions>()),
      FEventsQuery(std::make_unique<TEventsQuery>(this))
{
    setObjectName(QStringLiteral("AlarmStatusView"));
    setWindowTitle(QStringLiteral("Alarm & Event Status Manager"));
    PanelSiteSelect->hide();
    for (const char *name : {"CLEVENT_CLIENT_ALARMS_RAISED", "CLEVENT_CLIENT_ALARMS_LOWERED",
                             "CLEVENT_CLIENT_ALARMS_ORPHANED", "MLEVENT_ALARM_STATE_COUNTS"})
        FLocalMessage.Messages().Add(name);
    FLocalMessage.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
        Guarded([&] { LocalMessageCallBack(name, data); });
    });
    BuildActions();
    PageControl = new QTabWidget(pnBaseBody);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    Body().addWidget(PageControl, 1);
    BuildActivePage();
    BuildHistoryPage();
    // The debug page is kept out of the tabs.
    tsDebug = new QWidget(this);
    tsDebug->setObjectName(QStringLiteral("tsDebug"));
    tsDebug->hide();
    auto *debugLayout = new QVBoxLayout(tsDebug);
    FDebugEvents = new QPlainTextEdit(tsDebug);
    FDebugLines = new QPlainTextEdit(tsDebug);
    debugLayout->addWidget(FDebugEvents);
    debugLayout->addWidget(FDebugLines);
    PageControl->setCurrentWidget(tsActive);

    FQueryTimer.SetInterval(QueryInterval);
    FQueryTimer.SetOnTimer([this](TVCTimer &) { Guarded([this] { QueryTimerTick(); }); });
    FQueryTimer.SetEnabled(true);
    FDebugTimer.SetInterval(1000);
    FDebugTimer.SetOnTimer([this](TVCTimer &) { DebugTick(); });
    FDebugTimer.SetEnabled(true);
    UpdateSecureActions(*this);
}

TAlarmStatusView::~TAlarmStatusView()
{
    FLocalMessage.SetEnabled(false);
    FEventsQuery.reset();
    // The lists' callbacks read the rows, which go with the members.
    delete VSTAlarms;
    delete VSTHistory;
}

void TAlarmStatusView::BuildActions()
{
    anClear = NewSecureAction(this, "anClear", "Clear", ACTION_ALARM_STATUS_CLEAR);
    anNotify = NewSecureAction(this, "anNotify", "Notify", ACTION_ALARM_STATUS_NOTIFY);
    anQuery = NewSecureAction(this, "anQuery", " Search", 0);
    anCancelQuery = NewSecureAction(this, "anCancelQuery", "Cancel", 0);
    anSave = NewSecureAction(this, "anSave", "Save to File", 0);
    anClear->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = true;
        requested.Enabled = FSelectedEvent && FSelectedEvent->GetMonitorType() == 1;
    });
    anNotify->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = true;
        requested.Enabled = static_cast<bool>(FSelectedEvent);
    });
    for (TSecureAction *always : {anQuery, anCancelQuery, anSave})
        always->SetOnSecureUpdate(OfferAlways);
    connect(anClear, &QAction::triggered, this, [this] { Guarded([this] { ClearSelectedAlarm(); }); });
    connect(anNotify, &QAction::triggered, this, [this] { Guarded([this] { NotifySelectedAlarm(); }); });
    connect(anQuery, &QAction::triggered, this, [this] { Guarded([this] { RunQuery(); }); });
    connect(anCancelQuery, &QAction::triggered, this, [this] { Guarded([this] { CancelQuery(); }); });
    connect(anSave, &QAction::triggered, this, [this] { Guarded([this] { SaveHistoryTreeToFile(); }); });
}

namespace {

QPushButton *ActionButton(TSecureAction *action, QWidget *parent, const char *name)
{
    auto *button = new QPushButton(action->text(), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumWidth(100);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    });
    button->setEnabled(action->isEnabled());
    return button;
}

QLabel *Swatch(QWidget *parent, const QColor &colour)
{
    auto *swatch = new QLabel(parent);
    swatch->setFixedSize(14, 14);
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    return swatch;
}

} // namespace

void TAlarmStatusView::SetupList(TVirtualStringTree &tree)
{
    tree.SetColumns(ColumnHeadings);
    tree.SetNodeDataSize(sizeof(int));
    tree.setRootIsDecorated(false);
    tree.setIndentation(0);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView &header = *tree.header();
    header.setFixedHeight(20);
    header.setSectionsMovable(true);
    header.setSortIndicatorShown(true);
    header.setStretchLastSection(false);
    for (int column = 0; column < static_cast<int>(ColumnWidths.size()); ++column)
        header.resizeSection(column, ColumnWidths[static_cast<std::size_t>(column)]);
    tree.SetHeaderClickable(true);
    tree.OnGetText = [this](TVirtualStringTree &list, TVirtualNode &node, int column) {
        return CellText(list, node, column);
    };
    tree.OnCompareNodes = [this](TVirtualStringTree &list, TVirtualNode &first, TVirtualNode &second, int column) {
        return CompareRows(list, first, second, column);
    };
    tree.OnAfterCellPaint = [this](TVirtualStringTree &list, QPainter &painter, TVirtualNode &node, int column,
                                   const QRect &cell) { PaintCell(list, painter, node, column, cell); };
}

void TAlarmStatusView::BuildActivePage()
{
    tsActive = new QWidget(PageControl);
    tsActive->setObjectName(QStringLiteral("tsActive"));
    PageControl->addTab(tsActive, QStringLiteral("Active"));
    auto *layout = new QVBoxLayout(tsActive);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("System"), tsActive));
    FCBSites = new TCvR3300Combobox(tsActive);
    FCBSites->setObjectName(QStringLiteral("FCBSites"));
    FCBSites->setMinimumWidth(220);
    FCBSites->SetAllSitesListItem(true);
    FCBSites->SetAutoUpdate(true);
    FCBSites->SetR3300s(&TCvR3300GuiMgr::Singleton().GetR3300s());
    FCBSites->SelectAllR3300s();
    top->addWidget(FCBSites);
    SearchButtonActive = new QToolButton(tsActive);
    SearchButtonActive->setObjectName(QStringLiteral("SearchButtonActive"));
    SearchButtonActive->setText(QStringLiteral("..."));
    top->addWidget(SearchButtonActive);
    top->addStretch();
    const auto counter = [&](const char *name, const char *text, const QColor &colour) {
        top->addWidget(Swatch(tsActive, colour));
        auto *label = new QLabel(QString::fromLatin1(text), tsActive);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(90);
        top->addWidget(label);
        return label;
    };
    LabelCountActive = counter("LabelCountActive", "Active: 0", GetEventColor(1));
    LabelCountWarning = counter("LabelCountWarning", "Warning: 0", GetEventColor(2));
    LabelCountPending = counter("LabelCountPending", "Pending: 0", GetEventColor(1));
    layout->addLayout(top);

    VSTAlarms = new TVirtualStringTree(tsActive);
    VSTAlarms->setObjectName(QStringLiteral("VSTAlarms"));
    SetupList(*VSTAlarms);
    VSTAlarms->SetSortColumn(FAlarmStatusSortColumn, FAlarmStatusSortDirection);
    VSTAlarms->OnHeaderClick = [this](TVirtualStringTree &, const TVirtualStringTree::THeaderClickInfo &info) {
        if (info.Column >= 0 && info.Button == Qt::LeftButton)
            AlarmsHeaderClick(info.Column);
    };
    connect(VSTAlarms->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        TVirtualNode *first = nullptr;
        for (TVirtualNode *node : VSTAlarms->VisibleNodes())
            if (VSTAlarms->Selected(*node)) {
                first = node;
                break;
            }
        SelectAlarm(first);
    });
    layout->addWidget(VSTAlarms, 1);

    auto *bar = new QHBoxLayout;
    bnClear = ActionButton(anClear, tsActive, "bnClear");
    bnNotify = ActionButton(anNotify, tsActive, "bnNotify");
    bar->addWidget(bnClear);
    bar->addWidget(bnNotify);
    bar->addStretch();
    cbShowDashboardAlarms = new QCheckBox(QStringLiteral("Show Dashboard Alarms"), tsActive);
    cbShowDashboardAlarms->setObjectName(QStringLiteral("cbShowDashboardAlarms"));
    cbShowDashboardAlarms->setChecked(true);
    cbMonitorTimeActive = new QCheckBox(QStringLiteral("Monitor Time"), tsActive);
    cbMonitorTimeActive->setObjectName(QStringLiteral("cbMonitorTimeActive"));
    cbMonitorTimeActive->setChecked(true);
    bar->addWidget(cbShowDashboardAlarms);
    bar->addWidget(cbMonitorTimeActive);
    layout->addLayout(bar);

    connect(FCBSites, &QComboBox::currentIndexChanged, this, [this] { FilterActiveNodes(); });
    connect(cbShowDashboardAlarms, &QCheckBox::clicked, this, [this] { FilterActiveNodes(); });
    connect(cbMonitorTimeActive, &QCheckBox::clicked, this, [this] { ToggleMonitorTimeColumn(); });
    connect(SearchButtonActive, &QToolButton::clicked, this, [this] {
        Guarded([this] {
            int id = 0;
            if (SelectR3300(id)) {
                FCBSites->SetCurrentPrimaryKey(id);
                FilterActiveNodes();
            }
        });
    });
}

void TAlarmStatusView::BuildHistoryPage()
{
    tsHistory = new QWidget(PageControl);
    tsHistory->setObjectName(QStringLiteral("tsHistory"));
    PageControl->addTab(tsHistory, QStringLiteral("History"));
    auto *layout = new QVBoxLayout(tsHistory);

    pnQueryProgress = new QFrame(tsHistory);
    pnQueryProgress->setObjectName(QStringLiteral("pnQueryProgress"));
    QFont bold = pnQueryProgress->font();
    bold.setBold(true);
    pnQueryProgress->setFont(bold);
    auto *progress = new QHBoxLayout(pnQueryProgress);
    progress->addWidget(new QLabel(QStringLiteral("Loading events..."), pnQueryProgress));
    pbQuery = new QProgressBar(pnQueryProgress);
    pbQuery->setObjectName(QStringLiteral("pbQuery"));
    progress->addWidget(pbQuery, 1);
    bnCancelQuery = ActionButton(anCancelQuery, pnQueryProgress, "bnCancelQuery");
    progress->addWidget(bnCancelQuery);
    pnQueryProgress->hide();
    layout->addWidget(pnQueryProgress);

    PanelHistoryTop = new QFrame(tsHistory);
    PanelHistoryTop->setObjectName(QStringLiteral("PanelHistoryTop"));
    auto *top = new QHBoxLayout(PanelHistoryTop);
    top->setContentsMargins(0, 0, 0, 0);
    auto *range = new QGroupBox(QStringLiteral("Selected Date Range"), PanelHistoryTop);
    auto *rangeLayout = new QVBoxLayout(range);
    CvVeltoDateSelectArchive = new TCvVeltoDateSelect(range);
    CvVeltoDateSelectArchive->setObjectName(QStringLiteral("CvVeltoDateSelectArchive"));
    // Its controls sit at fixed places.
    CvVeltoDateSelectArchive->setFixedSize(240, 88);
    rangeLayout->addWidget(CvVeltoDateSelectArchive);
    rangeLayout->addStretch();
    top->addWidget(range);
    auto *options = new QGroupBox(QStringLiteral("Options"), PanelHistoryTop);
    auto *grid = new QVBoxLayout(options);
    grid->setSpacing(0);
    const auto row = [&](const char *caption, const char *name, QWidget *field) {
        auto *line = new QWidget(options);
        line->setObjectName(QString::fromLatin1(name));
        line->setFixedHeight(FilterRowHeight);
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(QString::fromLatin1(caption), line);
        label->setFixedWidth(100);
        lineLayout->addWidget(label);
        field->setParent(line);
        lineLayout->addWidget(field, 1);
        grid->addWidget(line);
        return line;
    };
    const auto combo = [](const char *name) {
        auto *box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumWidth(200);
        return box;
    };
    auto *system = new QWidget;
    auto *systemLayout = new QHBoxLayout(system);
    systemLayout->setContentsMargins(0, 0, 0, 0);
    FSiteCombo = new TCvR3300Combobox(system);
    FSiteCombo->setObjectName(QStringLiteral("FSiteCombo"));
    FSiteCombo->SetAllSitesListItem(true);
    FSiteCombo->SetAutoUpdate(true);
    FSiteCombo->SetR3300s(&TCvR3300GuiMgr::Singleton().GetR3300s());
    FSiteCombo->SelectAllR3300s();
    SearchButtonHistory = new QToolButton(system);
    SearchButtonHistory->setObjectName(QStringLiteral("SearchButtonHistory"));
    SearchButtonHistory->setText(QStringLiteral("..."));
    systemLayout->addWidget(FSiteCombo, 1);
    systemLayout->addWidget(SearchButtonHistory);
    row("System:", "rowSystem", system);
    cbAlarmType = combo("cbAlarmType");
    row("Alarm Type:", "rowAlarmType", cbAlarmType);
    cbSeverity = combo("cbSeverity");
    rowSeverity = row("Severity:", "rowSeverity", cbSeverity);
    cbStringNumber = combo("cbStringNumber");
    rowStringNumber = row("String Number:", "rowStringNumber", cbStringNumber);
    cbStringState = combo("cbStringState");
    rowStringState = row("String State:", "rowStringState", cbStringState);
    cbReadingState = combo("cbReadingState");
    rowReadingState = row("Reading State:", "rowReadingState", cbReadingState);
    cbMBNumber = combo("cbMBNumber");
    rowMBNumber = row("MB Number:", "rowMBNumber", cbMBNumber);
    grid->addStretch();
    top->addWidget(options);
    top->addStretch();
    layout->addWidget(PanelHistoryTop);

    VSTHistory = new TVirtualStringTree(tsHistory);
    VSTHistory->setObjectName(QStringLiteral("VSTHistory"));
    SetupList(*VSTHistory);
    VSTHistory->SetSortColumn(ColReceivedTime, FHistorySortDirection);
    VSTHistory->OnHeaderClick = [this](TVirtualStringTree &, const TVirtualStringTree::THeaderClickInfo &info) {
        if (info.Column >= 0 && info.Button == Qt::LeftButton)
            HistoryHeaderClick(info.Column);
    };
    layout->addWidget(VSTHistory, 1);

    auto *bar = new QHBoxLayout;
    bnQuery = ActionButton(anQuery, tsHistory, "bnQuery");
    bnSave = ActionButton(anSave, tsHistory, "bnSave");
    bar->addWidget(bnQuery);
    bar->addWidget(bnSave);
    bar->addStretch();
    cbMonitorTimeHistory = new QCheckBox(QStringLiteral("Monitor Time"), tsHistory);
    cbMonitorTimeHistory->setObjectName(QStringLiteral("cbMonitorTimeHistory"));
    cbMonitorTimeHistory->setChecked(true);
    bar->addWidget(cbMonitorTimeHistory);
    layout->addLayout(bar);

    SetupFilterOptions();
    connect(CvVeltoDateSelectArchive, &TCvVeltoDateSelect::NewSelection, this, [this] {
        FFromDate = CvVeltoDateSelectArchive->FromDate();
        FToDate = CvVeltoDateSelectArchive->ToDate();
    });
    CvVeltoDateSelectArchive->Initialize(0);
    connect(FSiteCombo, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] {
            UpdateFilterOptions();
            UpdateFilterStringNumbers();
        });
    });
    connect(cbAlarmType, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { UpdateFilterOptions(); }); });
    connect(cbStringNumber, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { UpdateFilterMonoblockNumbers(); }); });
    connect(cbMonitorTimeHistory, &QCheckBox::clicked, this, [this] { ToggleMonitorTimeColumn(); });
    connect(SearchButtonHistory, &QToolButton::clicked, this, [this] {
        Guarded([this] {
            if (int id = 0; SelectR3300(id))
                FSiteCombo->SetCurrentPrimaryKey(id);
        });
    });
    UpdateFilterOptions();
}

// ---- Rows ----

const TTreeData *TAlarmStatusView::RowData(const TVirtualStringTree &tree, const TVirtualNode &node) const
{
    const std::map<int, TTreeData> &rows = &tree == VSTAlarms ? FActiveRows : FHistoryRows;
    const auto found = rows.find(tree.NodeData<int>(node));
    return found == rows.end() ? nullptr : &found->second;
}

std::string TAlarmStatusView::DescribeLocation(const TCvEvent &event) const
{
    const int monitor = event.GetR3300ID();
    TCvR3300GuiMgr &cache = TCvR3300GuiMgr::Singleton();
    return ::DescribeLocation(event, *FAlarmDefinitions,
                              {cache.GetMonitorSubType(monitor),
                               [&](int string) { return cache.GetStringName(monitor, string); }});
}

std::string TAlarmStatusView::DescribeAlarm(const TCvEvent &event) const
{
    return ::DescribeAlarm(event, *FAlarmDefinitions, *FR3300AlarmDefinitions, *FR3302AlarmDefinitions);
}

TTreeData TAlarmStatusView::PopulateTreeData(const TCvEvent &event) const
{
    TCvR3300GuiMgr &cache = TCvR3300GuiMgr::Singleton();
    TTreeData row;
    row.Id = event.GetEventID();
    row.EventState = event.GetCurrentEventStateMode();
    row.Source = event.GetEventSource();
    row.Severity = event.GetSeverity();
    row.EventTime = event.GetEventTime();
    row.MonitorTime = event.GetMonitorTime();
    row.ReceivedTime = event.GetLocalTime();
    row.MonitorId = event.GetR3300ID();
    row.Sitename = cache.GetSiteName(row.MonitorId);
    row.MonitorType = event.GetMonitorType();
    row.MonitorSubType = cache.GetMonitorSubType(row.MonitorId);
    row.Location = DescribeLocation(event);
    row.Description = DescribeAlarm(event);
    if (!(row.MonitorType == 2 && row.MonitorSubType == LithiumSubType))
        row.Value = DescribeLimits(event.GetReadingLimitLow(), event.GetReadingLimitHigh());
    row.Range1 = event.GetReadingLimitLow();
    row.Range2 = event.GetReadingLimitHigh();
    return row;
}

QString TAlarmStatusView::CellText(const TVirtualStringTree &tree, TVirtualNode &node, int column) const
{
    const TTreeData *row = RowData(tree, node);
    if (!row)
        return {};
    switch (column) {
    case ColReceivedTime: return QString::fromStdString(AlarmListTime(row->ReceivedTime));
    case ColMonitorTime: return QString::fromStdString(AlarmListTime(row->MonitorTime));
    case ColSystem: return QString::fromStdString(row->Sitename);
    case ColLocation: return QString::fromStdString(row->Location);
    case ColDescription: return QString::fromStdString(row->Description);
    case ColValue: return QString::fromStdString(row->Value);
    default: return {};
    }
}

int TAlarmStatusView::CompareRows(const TVirtualStringTree &tree, TVirtualNode &first, TVirtualNode &second,
                                  int column) const
{
    const TTreeData *a = RowData(tree, first);
    const TTreeData *b = RowData(tree, second);
    if (!a || !b)
        return 0;
    switch (column) {
    case ColSeverity: return Order(a->Severity, b->Severity);
    case ColReceivedTime: return Order(a->ReceivedTime.Value, b->ReceivedTime.Value);
    case ColMonitorTime: return Order(a->MonitorTime.Value, b->MonitorTime.Value);
    case ColSystem: return CompareText(a->Sitename, b->Sitename);
    case ColLocation: return CompareText(a->Location, b->Location);
    case ColDescription: return CompareText(a->Description, b->Description);
    case ColValue: return CompareText(a->Value, b->Value);
    default: return 0;
    }
}

void TAlarmStatusView::PaintCell(const TVirtualStringTree &tree, QPainter &painter, TVirtualNode &node, int column,
                                 const QRect &cell) const
{
    const TTreeData *row = RowData(tree, node);
    if (!row)
        return;
    if (column == ColSeverity) {
        painter.fillRect(QRect(QPoint(cell.left() + 1, cell.top() + 1), cell.bottomRight()),
                         GetEventColor(row->Severity));
        return;
    }
    // A pending alarm is drawn grey and in italics: the cell's text again,
    // over the ordinary one.
    if (row->EventState != EventStateP)
        return;
    painter.save();
    painter.fillRect(cell, tree.Selected(node) ? tree.palette().highlight() : tree.palette().base());
    QFont font = painter.font();
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(GetEventColor(0));
    painter.drawText(cell.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     CellText(tree, node, column));
    painter.restore();
}

std::vector<TVirtualNode *> TAlarmStatusView::ShownRows(const TVirtualStringTree &tree) const
{
    std::vector<TVirtualNode *> rows;
    for (int index = 0; index < tree.RootNodeCount(); ++index)
        if (!tree.isRowHidden(index, QModelIndex()))
            rows.push_back(tree.RootChild(index));
    return rows;
}

// ---- Active ----

void TAlarmStatusView::LocalMessageCallBack(const std::string &name, const std::string &data)
{
    if (name == "MLEVENT_ALARM_STATE_COUNTS") {
        AlarmCounts(data);
        return;
    }
    TIntegerList keys;
    keys.SetCommaDelimited(data);
    if (name == "CLEVENT_CLIENT_ALARMS_RAISED")
        AlarmsRaised(keys);
    else
        AlarmsRemoved(keys);
}

void TAlarmStatusView::AlarmsRaised(const TIntegerList &keys)
{
    TCvEvents events;
    TClientAlarmManager::Singleton().GetEvents(keys, events);
    TVirtualStringTree &tree = *VSTAlarms;
    tree.BeginUpdate();
    for (const TCvEvent *event : events.Records()) {
        FDebugLines->appendPlainText(QStringLiteral("Add event:%1").arg(event->GetEventID()));
        if (FActiveRows.contains(event->GetEventID()))
            continue;
        FActiveRows[event->GetEventID()] = PopulateTreeData(*event);
        tree.SetNodeData(*tree.AddChild(nullptr), event->GetEventID());
    }
    tree.SortTree(FAlarmStatusSortColumn, FAlarmStatusSortDirection);
    tree.EndUpdate();
    FilterActiveNodes();
}

void TAlarmStatusView::AlarmsRemoved(const TIntegerList &keys)
{
    TVirtualStringTree &tree = *VSTAlarms;
    tree.BeginUpdate();
    for (int i = 0; i < keys.Count(); ++i)
        FDebugLines->appendPlainText(QStringLiteral("Remove event:%1").arg(keys.Get(i)));
    for (int index = tree.RootNodeCount() - 1; index >= 0; --index) {
        TVirtualNode *node = tree.RootChild(index);
        const int key = tree.NodeData<int>(*node);
        if (keys.IndexOf(key) >= 0) {
            tree.DeleteNode(node);
            FActiveRows.erase(key);
        }
    }
    tree.EndUpdate();
    FilterActiveNodes();
}

void TAlarmStatusView::AlarmCounts(const std::string &data)
{
    TIntegerList counts;
    try {
        counts.SetCommaDelimited(data);
    } catch (const std::exception &) {
        return;
    }
    if (counts.Count() != 3)
        return;
    LabelCountActive->setText(QStringLiteral("Active: %1").arg(counts.Get(0)));
    LabelCountWarning->setText(QStringLiteral("Warning: %1").arg(counts.Get(1)));
    LabelCountPending->setText(QStringLiteral("Pending: %1").arg(counts.Get(2)));
}

bool TAlarmStatusView::EventVisible(const TTreeData &row) const
{
    const int system = FCBSites->Selected();
    if (system != AllSitesID && system != row.MonitorId)
        return false;
    return cbShowDashboardAlarms->isChecked() || row.Source != DashboardSource;
}

void TAlarmStatusView::FilterActiveNodes()
{
    TVirtualStringTree &tree = *VSTAlarms;
    for (int index = 0; index < tree.RootNodeCount(); ++index) {
        const TTreeData *row = RowData(tree, *tree.RootChild(index));
        tree.setRowHidden(index, QModelIndex(), !row || !EventVisible(*row));
    }
}

void TAlarmStatusView::SelectAlarm(TVirtualNode *node)
{
    FSelectedEvent.reset();
    if (const TTreeData *row = node ? RowData(*VSTAlarms, *node) : nullptr)
        TClientAlarmManager::Singleton().GetEvent(row->Id, FSelectedEvent);
    UpdateSecureActions(*this);
}

void TAlarmStatusView::AlarmsHeaderClick(int column)
{
    FAlarmStatusSortDirection =
        FAlarmStatusSortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    FAlarmStatusSortColumn = column;
    VSTAlarms->SetSortColumn(column, FAlarmStatusSortDirection);
    VSTAlarms->SortTree(column, FAlarmStatusSortDirection);
    FilterActiveNodes();
}

void TAlarmStatusView::ClearSelectedAlarm()
{
    if (FSelectedEvent)
        ServerCalls().ClearEventV2(FSelectedEvent->GetEventID());
}

void TAlarmStatusView::NotifySelectedAlarm()
{
    if (!FSelectedEvent)
        return;
    TAlarmNotifyDialog dialog(window());
    dialog.SetEvent(FSelectedEvent.get());
    dialog.exec();
}

void TAlarmStatusView::ToggleMonitorTimeColumn()
{
    VSTAlarms->setColumnHidden(ColMonitorTime, !cbMonitorTimeActive->isChecked());
    VSTHistory->setColumnHidden(ColMonitorTime, !cbMonitorTimeHistory->isChecked());
}

void TAlarmStatusView::DebugTick()
{
    TCvEvents events;
    TClientAlarmManager::Singleton().GetAllEvents(events);
    QStringList lines;
    for (const TCvEvent *event : events.Records())
        lines << QString::fromStdString(std::to_string(event->GetEventID()) + ", " + DescribeLocation(*event) +
                                        ", " + DescribeAlarm(*event) + "[" + event->GetCurrentEventStateMode() +
                                        "]");
    FDebugEvents->setPlainText(lines.join('\n'));
}

// ---- History ----

void TAlarmStatusView::SetupFilterOptions()
{
    std::vector<std::pair<QString, int>> types{{"All", TEventsQuery::Any}};
    for (int index = 0; index < FAlarmDefinitions->CountDefinitions(); ++index) {
        const int id = FAlarmDefinitions->GetAlarmTypeAtIndex(index);
        types.emplace_back(QString::fromStdString(FAlarmDefinitions->DescribeAlarm(id)), id);
    }
    Fill(*cbAlarmType, types);
    Fill(*cbSeverity, {{"All", TEventsQuery::Any}, {"Critical", 1}, {"Warning", 2}, {"Info", 3}});
    Fill(*cbReadingState, {{"All", TEventsQuery::Any}, {"Low", 2}, {"High", 1}});
    Fill(*cbStringState,
         {{"All", TEventsQuery::Any}, {"Idle", 1}, {"Float", 2}, {"Charge", 3}, {"Discharge", 4}});
    Fill(*cbStringNumber, {{"All", TEventsQuery::Any}});
    Fill(*cbMBNumber, {{"All", TEventsQuery::Any}});
}

void TAlarmStatusView::UpdateFilterOptions()
{
    for (QComboBox *box : {cbSeverity, cbStringState, cbStringNumber, cbReadingState}) {
        const QSignalBlocker quiet(*box);
        box->setCurrentIndex(0);
    }
    const int type = SelectedNumber(*cbAlarmType);
    const bool allSystems = FSiteCombo->Selected() == AllSitesID;
    rowSeverity->setVisible(true);
    rowStringState->setVisible(FAlarmDefinitions->HasStringState(type));
    rowReadingState->setVisible(FAlarmDefinitions->HasReadingState(type));
    rowStringNumber->setVisible(FAlarmDefinitions->HasStringNumber(type) && !allSystems);
    rowMBNumber->setVisible(false);
    UpdateFilterHeight();
}

void TAlarmStatusView::UpdateFilterStringNumbers()
{
    const int system = FSiteCombo->Selected();
    if (system == AllSitesID)
        return;
    TIntegerList strings, blocks;
    if (system > 0)
        ServerCalls().GetStringsAndMonoblockForSite(system, strings, blocks);
    std::vector<std::pair<QString, int>> entries{{"All", TEventsQuery::Any}};
    for (int i = 0; i < strings.Count(); ++i)
        entries.emplace_back(QString::number(strings.Get(i)), strings.Get(i));
    Fill(*cbStringNumber, entries);
    UpdateFilterHeight();
}

void TAlarmStatusView::UpdateFilterMonoblockNumbers()
{
    if (!FAlarmDefinitions->HasMonoblockNumber(SelectedNumber(*cbAlarmType)))
        return;
    rowMBNumber->setVisible(false);
    std::vector<std::pair<QString, int>> entries{{"All", TEventsQuery::Any}};
    const int system = FSiteCombo->Selected();
    const int string = SelectedNumber(*cbStringNumber);
    if (system != AllSitesID && system > 0 && string != TEventsQuery::Any) {
        int first = 0, last = 0;
        ServerCalls().GetMonoblockRangeForString(system, string, first, last);
        for (int block = first; block <= last; ++block)
            entries.emplace_back(QString::number(block), block);
        rowMBNumber->setVisible(true);
    }
    Fill(*cbMBNumber, entries);
    UpdateFilterHeight();
}

int TAlarmStatusView::FilterHeight() const
{
    int height = FilterBaseHeight;
    for (const QWidget *row : {rowStringState, rowSeverity, rowReadingState, rowStringNumber, rowMBNumber})
        if (!row->isHidden())
            height += FilterRowHeight;
    return height;
}

void TAlarmStatusView::UpdateFilterHeight()
{
    PanelHistoryTop->setFixedHeight(FilterHeight());
}

void TAlarmStatusView::SyncQuery()
{
    TEventsQuery &query = *FEventsQuery;
    query.SetR3300ID(FSiteCombo->Selected());
    query.SetAlarmType(SelectedNumber(*cbAlarmType));
    query.SetSeverity(SelectedNumber(*cbSeverity));
    query.SetStringState(SelectedNumber(*cbStringState));
    query.SetStringNumber(SelectedNumber(*cbStringNumber));
    query.SetMonoblockNumber(SelectedNumber(*cbMBNumber));
    query.SetReadingState(SelectedNumber(*cbReadingState));
    query.SetStartDateTime(FFromDate);
    query.SetEndDateTime(FToDate);
}

void TAlarmStatusView::RunQuery()
{
    const TWaitCursor wait;
    SyncQuery();
    FHistoryIsUpdating = true;
    VSTHistory->Clear();
    FHistoryRows.clear();
    FEventsLoadedCounter = 0;
    try {
        TCvServerModule module = ServerCalls();
        FEventsQuery->Load(module);
    } catch (...) {
        FHistoryIsUpdating = false;
        throw;
    }
    FQueryTimer.SetEnabled(true);
    pnQueryProgress->setVisible(true);
}

void TAlarmStatusView::CancelQuery()
{
    FEventsQuery->Cancel();
}

void TAlarmStatusView::QueryTimerTick()
{
    FQueryTimer.SetEnabled(false);
    pbQuery->setMaximum(FEventsQuery->GetTotalNoEvents());
    pbQuery->setValue(FEventsQuery->GetLoadedNoEvents());
    SyncHistoryTreeWithItems();
    VSTHistory->SortTree(VSTHistory->SortColumn(), VSTHistory->SortDirection());
    const bool loading = FEventsQuery->GetEventsLoading();
    FQueryTimer.SetEnabled(loading);
    pnQueryProgress->setVisible(loading);
    if (!loading)
        FHistoryIsUpdating = false;
}

void TAlarmStatusView::SyncHistoryTreeWithItems()
{
    TCvEvents &events = FEventsQuery->Events();
    TVirtualStringTree &tree = *VSTHistory;
    tree.BeginUpdate();
    while (FEventsLoadedCounter < events.Count()) {
        const auto &event = static_cast<const TCvEvent &>(*events.GetItem(FEventsLoadedCounter));
        // The loader hands over whole batches, but a record still in its
        // update bracket is not complete: it waits for the next tick.
        if (event.Updating())
            break;
        FHistoryRows[event.GetEventID()] = PopulateTreeData(event);
        tree.SetNodeData(*tree.AddChild(nullptr), event.GetEventID());
        ++FEventsLoadedCounter;
    }
    tree.EndUpdate();
}

void TAlarmStatusView::HistoryHeaderClick(int column)
{
    FHistorySortDirection = FHistorySortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    VSTHistory->SetSortColumn(column, FHistorySortDirection);
    VSTHistory->SortTree(column, FHistorySortDirection);
}

void TAlarmStatusView::SaveHistoryTreeToFile()
{
    const auto dialogs = ClientDialogs();
    if (!dialogs)
        return;
    const std::optional<std::string> chosen = dialogs->SaveFileName(
        {.Title = "Save to File", .Folder = DocumentsVeltoFolder(), .FileName = "Velto Alarms.csv",
         .Filter = "CSV File (.csv) (*.csv)"});
    if (!chosen)
        return;
    std::filesystem::path fileName(*chosen);
    if (!fileName.has_extension())
        fileName += ".csv";
    std::string text;
    std::vector<std::string> fields;
    for (int column = ColReceivedTime; column <= ColDescription; ++column)
        fields.push_back(ColumnHeadings[column].toStdString());
    text += CsvLine(fields) + "\r\n";
    for (int index = 0; index < VSTHistory->RootNodeCount(); ++index) {
        fields.clear();
        for (int column = ColReceivedTime; column <= ColDescription; ++column)
            fields.push_back(CellText(*VSTHistory, *VSTHistory->RootChild(index), column).toStdString());
        text += CsvLine(fields) + "\r\n";
    }
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (file)
        file << text;
    if (file)
        file.close();
    if (!file)
        dialogs->MessageDlg("Unable to save file.\r\n" + std::string(std::strerror(errno)),
                            platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}
