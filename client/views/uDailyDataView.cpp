/*
 * Builds a page that shows one string's readings for one day and keeps it in step with its
 * selectors. The widgets hold the chosen string, limits and date, while FState holds what the
 * panels, charts, table and outputs share. SetupMeasurementTypes copies the chosen string into
 * FState and rebuilds the displays for it; RequestData then fetches the readings into the point
 * broker in FState and has the displays redraw from there. A new system or string needs both steps
 * in that order, while a new day needs only the second.
 */
#include "client/views/uDailyDataView.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uStringDetailCharts.h"
#include "client/reporting/uStringDetailOutputs.h"
#include "client/reporting/uStringDetailPanels.h"
#include "client/reporting/uStringDetailTableView.h"
#include "client/shell/uCvDateTimePicker.h"
#include "client/shell/uWaitCursor.h"
#include "client/views/uViewControls.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/users/uVeltoAction.h"
#include "protocol/uCvServerModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <map>
#include <string_view>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// The input type asked for when the string selector is filled, so that only inputs of this type
// become choices.
constexpr int StringVoltageType = 3;
constexpr int AllLevels = -2;
// Sent when "Limits:" has no selection; it is negative so that it cannot match one of the states 1
// to 4 listed below.
constexpr int NoStringState = -3;
constexpr int TopBandHeight = 159;
constexpr int SelectWidth = 218;
constexpr int StringSelectorWidth = 143;
constexpr int SystemBarButtonWidth = 130;
constexpr int SystemBarButtonHeight = 27;
constexpr int CountPanelWidth = 92;
constexpr int CountPanelHeight = 18;
// Both numbers must match before a system counts as lithium: type 2 with subtype 1 does, type 2
// with another subtype does not.
constexpr int R3302Model = 2;
constexpr int LithiumSubType = 1;

// "Limits:" in list order, with the string state each asks for.
struct TLimitsChoice {
    const char *Text;
    int State;
};
// A combo box selects the first item added to it, so the first entry here is also the starting
// choice: Float, state 2. The state travels as item data, not as the list position.
constexpr std::array<TLimitsChoice, 4> LimitsChoices{{
    {"Float", 2},
    {"Idle", 1},
    {"Charge", 3},
    {"Discharge", 4},
}};

// Returns a reference, so the fallback has to be static to outlive the call. A result that was
// found points into the map and lasts only as long as the map does.
const std::string &ParameterText(const std::map<std::string, std::string> &values, const std::string &name)
{
    static const std::string none;
    const auto found = values.find(name);
    return found == values.end() ? none : found->second;
}

int ParameterInteger(const std::map<std::string, std::string> &values, const std::string &name)
{
    const std::string &text = ParameterText(values, name);
    int value = 0;
    // The message quotes the text and not the parameter's name: for "string=4x" it reads '4x' is
    // not a valid integer value.
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

// One section of the top band. Untitled: the statistics panels need
// nearly all of the band's height, and the panels and selectors carry
// their own captions.
QFrame *Section(const char *name, QWidget *parent)
{
    auto *section = new QFrame(parent);
    section->setObjectName(QString::fromLatin1(name));
    section->setFrameShape(QFrame::StyledPanel);
    return section;
}

} // namespace

// The order of the steps matters. The panels come first because the top band takes over their
// areas and count labels, and FormCreate comes last because it reads the check box and sets the
// date picker and the page. The widget pointers have no initial value, so none may be used before
// the step that creates it.
TDailyDataView::TDailyDataView(QWidget *parent) : TBaseSiteSelectForm(parent)
{
    setObjectName(QStringLiteral("DailyDataView"));
    FPanels = std::make_unique<TStringDetailPanels>(FState, pnBaseBody);
    BuildTopBar();
    Body().addWidget(BuildTopBand());
    BuildPages();
    Body().addWidget(pcPages, 1);
    FormCreate();
}

// The members go in reverse order of declaration, outputs, charts and panels before the state.
// Child widgets would go only later, in the base class destructor, which is why the table cannot
// be left to Qt.
TDailyDataView::~TDailyDataView()
{
    // The table borrows the state, which goes with the members.
    delete vstTable;
}

// ---- Layout ----

void TDailyDataView::BuildTopBar()
{
    anReport = new TSecureAction(this);
    anReport->setText(QStringLiteral("View Report"));
    anSaveReport = new TSecureAction(this);
    anSaveReport->setText(QStringLiteral("Save To File"));
    // Shared by both commands: they stay visible and are enabled only while a chart holds a
    // series. It reads FCharts, so it can be evaluated only once BuildPages has made the charts.
    const auto withCharts = [this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = true;
        requested.Enabled = HasChartData();
    };
    anReport->SetOnSecureUpdate(withCharts);
    anSaveReport->SetOnSecureUpdate(withCharts);
    connect(anReport, &QAction::triggered, this, [this] { Guarded([this] { PreviewReport(); }); });
    connect(anSaveReport, &QAction::triggered, this, [this] { Guarded([this] { anSaveReportExecute(); }); });

    const auto newButton = [this](QAction *action, const char *name) {
        auto *button = new QToolButton(PanelSite);
        button->setObjectName(QString::fromLatin1(name));
        // The button takes its text and its enabled state from the action, so what withCharts
        // decides reaches the button without further code.
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedSize(SystemBarButtonWidth, SystemBarButtonHeight);
        SiteBar().addWidget(button);
        return button;
    };
    bnViewReport = newButton(anReport, "bnViewReport");
    bnSaveToFile = newButton(anSaveReport, "bnSaveToFile");
}

QFrame *TDailyDataView::BuildTopBand()
{
    auto *band = new QFrame(pnBaseBody);
    band->setObjectName(QStringLiteral("pnTop"));
    band->setFixedHeight(TopBandHeight);
    auto *layout = new QHBoxLayout(band);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(4);

    BuildSelectGroup();
    // BuildSelectGroup creates the frame without a parent, so the band adopts it here and deletes
    // it with itself.
    pnSelect->setParent(band);
    layout->addWidget(pnSelect);

    pnStringStatus = Section("pnStringStatus", band);
    auto *stringStatus = new QHBoxLayout(pnStringStatus);
    stringStatus->setContentsMargins(2, 2, 2, 2);
    // The area was created by FPanels under the page body; only its parent changes here, and
    // FPanels still holds the pointer to it. The statistics area below is moved in the same way.
    FPanels->StringStatsArea->setParent(pnStringStatus);
    stringStatus->addWidget(FPanels->StringStatsArea, 0, Qt::AlignTop);
    layout->addWidget(pnStringStatus);

    pnStat = Section("pnStat", band);
    auto *stat = new QHBoxLayout(pnStat);
    stat->setContentsMargins(2, 2, 2, 2);
    FPanels->StatisticsArea->setParent(pnStat);
    stat->addWidget(FPanels->StatisticsArea, 1, Qt::AlignTop);
    // The stretch factor gives the spare width of the band to the statistics; the other two
    // sections have none.
    layout->addWidget(pnStat, 1);
    return band;
}

void TDailyDataView::BuildSelectGroup()
{
    pnSelect = Section("pnSelect", nullptr);
    pnSelect->setFixedWidth(SelectWidth);
    auto *layout = new QVBoxLayout(pnSelect);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(3);

    auto *stringRow = new QHBoxLayout;
    stringRow->addWidget(new QLabel(QStringLiteral("String:"), pnSelect));
    stringRow->addStretch(1);
    cbString = new QComboBox(pnSelect);
    cbString->setObjectName(QStringLiteral("cbString"));
    cbString->setFixedWidth(StringSelectorWidth);
    stringRow->addWidget(cbString);
    layout->addLayout(stringRow);

    auto *limitsRow = new QHBoxLayout;
    lbLimits = new QLabel(QStringLiteral("Limits:"), pnSelect);
    limitsRow->addWidget(lbLimits);
    limitsRow->addStretch(1);
    cbLimits = new QComboBox(pnSelect);
    cbLimits->setObjectName(QStringLiteral("cbLimits"));
    cbLimits->setFixedWidth(StringSelectorWidth);
    // The state is stored with each item, and SelectedLimitsState reads it back from there.
    for (const TLimitsChoice &choice : LimitsChoices)
        cbLimits->addItem(QString::fromLatin1(choice.Text), choice.State);
    limitsRow->addWidget(cbLimits);
    layout->addLayout(limitsRow);

    auto *countRow = new QHBoxLayout;
    // These are the labels FPanels owns the pointers to, not new ones, so the counts it writes
    // appear in this group.
    pnWarnings = FPanels->WarningCount;
    pnAlarms = FPanels->AlarmCount;
    for (QLabel *count : {pnWarnings, pnAlarms}) {
        count->setParent(pnSelect);
        count->setFixedSize(CountPanelWidth, CountPanelHeight);
    }
    pnWarnings->setObjectName(QStringLiteral("pnWarnings"));
    pnAlarms->setObjectName(QStringLiteral("pnAlarms"));
    countRow->addWidget(pnWarnings);
    countRow->addStretch(1);
    countRow->addWidget(pnAlarms);
    layout->addLayout(countRow);

    auto *dayRow = new QHBoxLayout;
    dayRow->setSpacing(2);
    bnPreviousDay = new QToolButton(pnSelect);
    bnPreviousDay->setObjectName(QStringLiteral("bnPreviousDay"));
    bnPreviousDay->setArrowType(Qt::LeftArrow);
    bnPreviousDay->setToolTip(QStringLiteral("Previous day"));
    dtpDate = new TCvDateTimePicker(pnSelect);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->SetKind(TCvDateTimePicker::TKind::Date);
    bnNextDay = new QToolButton(pnSelect);
    bnNextDay->setObjectName(QStringLiteral("bnNextDay"));
    bnNextDay->setArrowType(Qt::RightArrow);
    bnNextDay->setToolTip(QStringLiteral("Next day"));
    dayRow->addWidget(bnPreviousDay);
    dayRow->addWidget(dtpDate, 1);
    dayRow->addWidget(bnNextDay);
    layout->addLayout(dayRow);
    layout->addStretch(1);

    // The activated signal comes only from the operator, never from setCurrentIndex, and it also
    // comes when the current item is picked again. Choosing the same string once more therefore
    // fetches the day anew.
    connect(cbString, &QComboBox::activated, this, [this] { Guarded([this] { StringOrLimitsChanged(); }); });
    connect(cbLimits, &QComboBox::activated, this, [this] { Guarded([this] { StringOrLimitsChanged(); }); });
    // The operator's edits; the view sets the date with the signals blocked.
    connect(&dtpDate->Picker(), &QDateTimeEdit::dateChanged, this, [this] { Guarded([this] { RequestData(); }); });
    connect(bnPreviousDay, &QToolButton::clicked, this, [this] { Guarded([this] { PreviousDay(); }); });
    connect(bnNextDay, &QToolButton::clicked, this, [this] { Guarded([this] { NextDay(); }); });
}

void TDailyDataView::BuildPages()
{
    pcPages = new QTabWidget(pnBaseBody);
    pcPages->setObjectName(QStringLiteral("pcPages"));

    // The two pages are made without a parent because addTab hands them to the tab widget.
    tsGraph = new QWidget;
    tsGraph->setObjectName(QStringLiteral("tsGraph"));
    auto *graph = new QVBoxLayout(tsGraph);
    graph->setContentsMargins(0, 0, 0, 0);
    graph->setSpacing(0);
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addStretch(1);
    cbShowLimits = new QCheckBox(QStringLiteral("Show Limits"), tsGraph);
    cbShowLimits->setObjectName(QStringLiteral("cbShowLimits"));
    cbShowLimits->setChecked(true);
    strip->addWidget(cbShowLimits);
    graph->addLayout(strip);
    sbCharts = new QScrollArea(tsGraph);
    sbCharts->setObjectName(QStringLiteral("sbCharts"));
    sbCharts->setFrameShape(QFrame::NoFrame);
    sbCharts->setWidgetResizable(true);
    graph->addWidget(sbCharts, 1);
    // The charts are built inside the scroll area, so it must exist before this line.
    FCharts = std::make_unique<TStringDetailCharts>(FState, *sbCharts);
    pcPages->addTab(tsGraph, QStringLiteral("Graph"));

    tsTabular = new QWidget;
    tsTabular->setObjectName(QStringLiteral("tsTabular"));
    auto *tabular = new QVBoxLayout(tsTabular);
    tabular->setContentsMargins(0, 0, 0, 0);
    vstTable = new TStringDetailTable(FState, tsTabular);
    vstTable->setObjectName(QStringLiteral("vstTable"));
    tabular->addWidget(vstTable);
    pcPages->addTab(tsTabular, QStringLiteral("Tabular"));

    // Connected after the box was first checked and after FCharts was made, so the handler does
    // not run during construction; FormCreate copies the initial value instead. A toggle redraws
    // the charts from the readings already held, without a server call.
    connect(cbShowLimits, &QCheckBox::toggled, this, [this](bool checked) {
        FState.ShowLimits = checked;
        Guarded([this] { FCharts->UpdateCharts(); });
    });
}

void TDailyDataView::FormCreate()
{
    // The client shows temperatures in its unit: every type shown in degrees
    // Celsius is switched for the whole process.
    if (VeltoClientIniConsts().TemperatureUnit == "f")
        ChangeDisplayType(mdTemperatureC, mdTemperatureF);
    // The same state as Float, the first entry of LimitsChoices. RequestData does not read this
    // field; it takes its state from the combo box.
    FState.StringState = 2;
    FState.ShowLimits = cbShowLimits->isChecked();
    anReport->SetActionID(ACTION_DAILY_DATA_REPORT);
    FOutputs = std::make_unique<TStringDetailOutputs>(FState, this);
    // Only the picker is set here. No system has been chosen yet, so the first request is left to
    // SetID.
    SetSelectedDate(Now() - 1.0);
    pcPages->setCurrentWidget(tsGraph);
}

// ---- The system, the string and the day ----

void TDailyDataView::SetID(std::int32_t id)
{
    // A refused key changes nothing: the page goes on showing the system it had, and the base
    // class is not told.
    if (id <= 0)
        return;
    // Cleared before the server calls, so that if one of them raises, the panels and charts do not
    // show the old system's readings under the new key.
    ClearDisplays();
    FState.R3300ID = id;
    TCvR3300GuiMgr &controllers = TCvR3300GuiMgr::Singleton();
    FState.MonitorType = controllers.GetMonitorType(id);
    FState.MonitorSubType = controllers.GetMonitorSubType(id);
    FState.MonitorIsLithium = FState.MonitorType == R3302Model && FState.MonitorSubType == LithiumSubType;
    // A lithium string has no limits per state to choose; its choice is
    // still sent.
    lbLimits->setVisible(!FState.MonitorIsLithium);
    cbLimits->setVisible(!FState.MonitorIsLithium);
    // If this changes the box, its toggled handler also updates FState.ShowLimits and redraws the
    // charts, which were cleared above. If the box does not change, the state already agrees with
    // it.
    cbShowLimits->setChecked(!FState.MonitorIsLithium);
    // The selector must be filled before SetupMeasurementTypes, which reads the string from it,
    // and the date set before RequestData, which reads the picker.
    FillStringSelector();
    SetSelectedDate(Now() - 1.0);
    SetupMeasurementTypes();
    RequestData();
    // Reached only when none of the calls above raised.
    TBaseSiteSelectForm::SetID(id);
}

// Each item carries its string number as data, which ShowGraphFor searches and
// SetupMeasurementTypes reads. With no inputs the index stays at -1, and SetupMeasurementTypes
// turns that into string number -1 with an empty name.
void TDailyDataView::FillStringSelector()
{
    const QSignalBlocker blocker(cbString);
    cbString->clear();
    TDeviceInputs inputs;
    ServerCalls().GetDeviceInputsForR3300ByType(FState.R3300ID, StringVoltageType, inputs);
    for (const TDeviceInput *input : inputs.Records())
        cbString->addItem(QString::fromStdString(input->GetDeviceName()), input->GetMBStringNum());
    if (cbString->count() > 0)
        cbString->setCurrentIndex(0);
}

void TDailyDataView::ShowDataFromParams(const std::string &params)
{
    // The three values are converted before the page is touched, so a bad one leaves it as it was.
    // For example, "monitor=12,string=0,date=45000" ends in ShowGraphFor(12, 0, 45000).
    const std::map<std::string, std::string> values = HyperlinkValues(params);
    const int monitor = ParameterInteger(values, "monitor");
    const int stringNumber = ParameterInteger(values, "string");
    const TDateTime date(KroStrToFloat(ParameterText(values, "date")));
    ShowGraphFor(monitor, stringNumber, date);
}

// SetID already loads the system's first string on yesterday; the wanted string and day are then
// put in place and the data requested again. Calls block, so the second result is the one that
// stays.
void TDailyDataView::ShowGraphFor(std::int32_t id, int stringNumber, TDateTime date)
{
    if (id < 1 || stringNumber < 0)
        return;
    SelectSiteIDFromList(id);
    SetID(id);
    const int index = cbString->findData(stringNumber);
    // A string number that is not in the list leaves the first string selected, and the day is
    // shown for that one.
    if (index >= 0) {
        const QSignalBlocker blocker(cbString);
        cbString->setCurrentIndex(index);
    }
    // Needed again after SetID, because FState.StringNumber is updated only in this method and
    // still names the first string.
    SetupMeasurementTypes();
    SetSelectedDate(date);
    RequestData();
}

// The setup has to come before the request, which takes the string number from FState and not from
// the combo box.
void TDailyDataView::StringOrLimitsChanged()
{
    SetupMeasurementTypes();
    RequestData();
}

void TDailyDataView::SetupMeasurementTypes()
{
    const int index = cbString->currentIndex();
    FState.StringNumber = index >= 0 ? cbString->itemData(index).toInt() : -1;
    FState.StringName = index >= 0 ? cbString->itemText(index).toStdString() : std::string();
    // Emptied before the call, so that a failure does not leave the previous string's types
    // behind.
    FState.MeasurementTypes.Clear();
    TCvServerModule calls = ServerCalls();
    calls.GetSupportedMeasurementTypes(FState.R3300ID, FState.StringNumber, AllLevels, FState.MeasurementTypes);
    // From here on the displays are rebuilt from FState, so the string and its types must be in
    // place by now.
    FPanels->SetupStatisticsPanels();
    FPanels->SetupStringStats();
    FCharts->SetupCharts();
    // Lithium systems have their own set of table columns and rows. In both branches the columns
    // are set up before the rows.
    if (FState.MonitorIsLithium) {
        vstTable->SetupLithiumTableColumns();
        vstTable->SetupLithiumTableRows(calls);
    } else {
        vstTable->SetupTableColumns();
        vstTable->SetupTableRows(calls);
    }
}

void TDailyDataView::RequestData()
{
    // Declared first so that the wait cursor lasts for the whole method and is restored on every
    // way out, exceptions included.
    const TWaitCursor wait;
    // Without a system there is nothing to ask for, and a change of day then only moves the
    // picker.
    if (FState.R3300ID <= 0)
        return;
    FState.PointBroker.Clear();
    TDataPointWithLimits readings;
    ServerCalls().GetHistoricDataPointWithLimits(FState.R3300ID, FState.StringNumber, SelectedLimitsState(),
                                                 SelectedDate(), readings);
    FState.PointBroker.UpdateData(readings);
    UpdateDisplays();
}

// Dates count in days, so 1.0 is one day and the time of day is kept: 45000.75 becomes 44999.75.
// SetSelectedDate keeps the picker silent, which leaves the request below as the only one.
void TDailyDataView::PreviousDay()
{
    SetSelectedDate(SelectedDate() - 1.0);
    RequestData();
}

void TDailyDataView::NextDay()
{
    SetSelectedDate(SelectedDate() + 1.0);
    RequestData();
}

// The list position is not the state: Float at index 0 gives 2, Idle at index 1 gives 1.
int TDailyDataView::SelectedLimitsState() const
{
    const int index = cbLimits->currentIndex();
    return index >= 0 ? cbLimits->itemData(index).toInt() : NoStringState;
}

TDateTime TDailyDataView::SelectedDate() const
{
    return dtpDate->DateTime();
}

void TDailyDataView::SetSelectedDate(TDateTime date)
{
    // The inner picker is blocked, not dtpDate, because the handler that requests data is
    // connected to the inner one. Without this, each date set by code would start a request of its
    // own.
    const QSignalBlocker blocker(&dtpDate->Picker());
    dtpDate->SetDateTime(date);
}

// ---- Displays ----

void TDailyDataView::ClearDisplays()
{
    // The table has no clearing call here, as it takes its values from the broker that is emptied
    // first.
    FState.PointBroker.Clear();
    FPanels->ClearStringStats();
    FPanels->ClearStatisticsPanels();
    FCharts->ClearCharts();
}

// The displays draw from the broker in FState, so the new readings must be stored there before
// this is called.
void TDailyDataView::UpdateDisplays()
{
    FCharts->UpdateCharts();
    FPanels->UpdateStringStatsPanels();
    FPanels->UpdateStatisticsPanels();
    vstTable->ReadingsChanged();
    FPanels->UpdateAlarmCount();
}

bool TDailyDataView::HasChartData() const
{
    return FCharts->AnyChartHasSeries();
}

// ---- Outputs ----

void TDailyDataView::PreviewReport()
{
    // The outputs keep a date of their own, so it is handed over right before each command;
    // otherwise they would work with the date of an earlier one.
    FOutputs->SetSelectedDate(SelectedDate());
    FOutputs->PreviewReport();
}

void TDailyDataView::anSaveReportExecute()
{
    FOutputs->SetSelectedDate(SelectedDate());
    FOutputs->SaveToFile(true);
}
