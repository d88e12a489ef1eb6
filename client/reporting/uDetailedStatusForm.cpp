/*
 * Drives a page that polls a battery controller for one string's readings and spreads them over
 * panels, charts and a table. A timer tick pushes one job at a time; the queue later hands the
 * finished job to OnData, which merges its readings into FState, the state the displays borrow and
 * redraw from. A change of controller or string raises FGeneration, empties the displays, fetches
 * the supported measurement types and rebuilds the displays for them. Forced measurements bypass
 * the queue and call the server directly.
 */
#include "client/reporting/uDetailedStatusForm.h"

#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uDataPointWithLimitsForMonoblocksJob.h"
#include "client/foundation/uDataPointWithLimitsForStringsJob.h"
#include "client/foundation/uStringSelectDialog.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uStringDetailCharts.h"
#include "client/reporting/uStringDetailOutputs.h"
#include "client/reporting/uStringDetailPanels.h"
#include "client/reporting/uStringDetailTableView.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementTypes.h"
#include "protocol/uCvServerModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>

using namespace model;
using namespace protocol;

namespace {

constexpr int OhmicValue = 5;
constexpr int StringVoltageInputType = 3;
constexpr int R3300Model = 1;

// The jobs of this page, stamped with the page's generation at the push.
class TStampedMonoblocksJob : public TDataPointWithLimitsForMonoblocksJob {
public:
    TStampedMonoblocksJob(void *owner, std::int32_t r3300Id, std::int32_t stringNumber, std::int32_t stringState,
                          std::uint64_t generation)
        : TDataPointWithLimitsForMonoblocksJob(owner, r3300Id, stringNumber, stringState), Generation(generation)
    {
    }
    // Fixed at construction and compared with FGeneration in OnData. A job pushed under generation
    // 4 is dropped once a new selection has made it 5.
    const std::uint64_t Generation;
};

// Takes no string number here: TimerUpdateTimer adds it with SetStringNumbers before the push.
class TStampedStringsJob : public TDataPointWithLimitsForStringsJob {
public:
    TStampedStringsJob(void *owner, std::int32_t r3300Id, std::uint64_t generation)
        : TDataPointWithLimitsForStringsJob(owner, r3300Id), Generation(generation)
    {
    }
    const std::uint64_t Generation;
};

// The parent owns the returned widget, and the swatch and label are its children, so the caller
// has nothing to delete.
QWidget *Legend(QWidget *parent, const QString &text, const QColor &colour)
{
    auto *legend = new QWidget(parent);
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    auto *swatch = new QFrame(legend);
    swatch->setFixedSize(16, 16);
    swatch->setFrameShape(QFrame::Box);
    // Without this a child frame does not paint its own Window colour, and the swatch would show
    // just its border.
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    row->addWidget(swatch);
    row->addWidget(new QLabel(text, legend));
    return legend;
}

} // namespace

// The order of steps matters: BuildTopBand adds to the layout made here, the tab builders need
// pcDetail, and registration and timer come last because their callbacks use FPanels, FCharts and
// vstTable.
TDetailedStatusForm::TDetailedStatusForm(QWidget *owner, TClientMonitorQueue &queue) : TDataCollectorForm(owner, queue)
{
    QFont font("Arial");
    font.setPixelSize(13);
    setFont(font);
    if (VeltoClientIniConsts().TemperatureUnit == "f")
        ChangeDisplayType(mdTemperatureC, mdTemperatureF);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(3);
    BuildTopBand();
    pcDetail = new QTabWidget(this);
    pcDetail->setObjectName("pcDetail");
    BuildGraphTab();
    BuildTableTab();
    pcDetail->setCurrentWidget(tsGraph);
    page->addWidget(pcDetail, 1);

    FOutputs = std::make_unique<TStringDetailOutputs>(FState, this);
    // The callback captures this, so the destructor has to unregister before the page goes.
    Queue().RegisterClient(this, [this](TJob &job) { OnData(job); });
    TimerUpdate.SetInterval(UpdateInterval);
    TimerUpdate.SetOnTimer([this](TVCTimer &) { TimerUpdateTimer(); });
    TimerUpdate.SetEnabled(true);
}

TDetailedStatusForm::~TDetailedStatusForm()
{
    // Leaves the queue before anything is torn down. ResetData can still reach the displays, since
    // members and child widgets are destroyed after this body ends.
    Queue().UnRegisterClient(this);
    ResetData();
}

void TDetailedStatusForm::BuildTopBand()
{
    auto *band = new QWidget(this);
    band->setObjectName("pnTop");
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    // Made before the group boxes because its labels and areas are placed into them below.
    FPanels = std::make_unique<TStringDetailPanels>(FState, band);

    gbString = new QGroupBox(" String", band);
    gbString->setObjectName("gbString");
    auto *stringColumn = new QVBoxLayout(gbString);
    cbStrings = new QComboBox(gbString);
    cbStrings->setObjectName("cbStrings");
    cbStrings->setFixedWidth(139);
    // This signal also fires when code clears or fills the combo box. FFillingSelector keeps those
    // changes from starting a server round trip through cbStringsChange.
    connect(cbStrings, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFillingSelector)
            cbStringsChange();
    });
    stringColumn->addWidget(cbStrings);
    stringColumn->addWidget(FPanels->StateText);
    // The label is passed as a reference to a pointer, so the call fills the member; the count
    // label already exists in FPanels.
    const auto countRow = [&](const char *caption, QLabel *&label, QLabel *count) {
        auto *line = new QHBoxLayout;
        label = new QLabel(caption, gbString);
        count->setFixedSize(40, 20);
        line->addWidget(label);
        line->addStretch();
        line->addWidget(count);
        stringColumn->addLayout(line);
    };
    countRow("Block Warnings:", lbBlockWarnings, FPanels->WarningCount);
    countRow("Block Alarms:", lbBlockAlarms, FPanels->AlarmCount);
    row->addWidget(gbString);

    gbStringMeasurements = new QGroupBox("String Measurements", band);
    gbStringMeasurements->setObjectName("gbStringMeasurements");
    auto *measurements = new QHBoxLayout(gbStringMeasurements);
    measurements->setContentsMargins(2, 2, 2, 2);
    measurements->addWidget(FPanels->StringStatsArea);
    row->addWidget(gbStringMeasurements);

    gbStat = new QGroupBox("Stat", band);
    gbStat->setObjectName("gbStat");
    auto *stat = new QHBoxLayout(gbStat);
    stat->setContentsMargins(2, 0, 2, 0);
    stat->addWidget(FPanels->StatisticsArea, 1);
    row->addWidget(gbStat, 1);

    // 153 pixels, or what the group boxes' captions need on top of the
    // statistics panels' rows.
    band->setFixedHeight(std::max(153, band->sizeHint().height()));
    // The page's layout from the constructor. The band goes in before pcDetail and so sits above
    // the tabs.
    layout()->addWidget(band);
}

void TDetailedStatusForm::BuildGraphTab()
{
    tsGraph = new QWidget(pcDetail);
    tsGraph->setObjectName("tsGraph");
    auto *column = new QVBoxLayout(tsGraph);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *strip = new QWidget(tsGraph);
    strip->setFixedHeight(27);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(4, 0, 4, 0);
    stripRow->addStretch();
    cbShowLimits = new QCheckBox("Show Limits", strip);
    cbShowLimits->setObjectName("cbShowLimits");
    cbShowLimits->setChecked(true);
    // Listens to clicked, not toggled: clicked comes from the user alone, so the setChecked call
    // in SetR3300ID does not redraw the charts. FCharts is created further down, which is fine as
    // the lambda reads it at click time.
    connect(cbShowLimits, &QCheckBox::clicked, this, [this](bool checked) {
        FState.ShowLimits = checked;
        FCharts->UpdateCharts();
    });
    stripRow->addWidget(cbShowLimits);
    column->addWidget(strip);
    sbCharts = new QScrollArea(tsGraph);
    sbCharts->setObjectName("sbCharts");
    sbCharts->setFrameShape(QFrame::NoFrame);
    column->addWidget(sbCharts, 1);
    FCharts = std::make_unique<TStringDetailCharts>(FState, *sbCharts);
    pcDetail->addTab(tsGraph, "Graph");
}

void TDetailedStatusForm::BuildTableTab()
{
    tsTable = new QWidget(pcDetail);
    tsTable->setObjectName("tsTable");
    auto *column = new QVBoxLayout(tsTable);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    pnOptions = new QFrame(tsTable);
    pnOptions->setObjectName("pnOptions");
    pnOptions->setFixedHeight(77);
    auto *options = new QHBoxLayout(pnOptions);
    options->setContentsMargins(4, 2, 4, 2);

    gbForceOhmic = new QGroupBox(" Force Ohmic Value Measurement ", pnOptions);
    gbForceOhmic->setObjectName("gbForceOhmic");
    gbForceOhmic->setFixedWidth(268);
    auto *force = new QHBoxLayout(gbForceOhmic);
    btnForBlock = new QPushButton("For Block", gbForceOhmic);
    btnForBlock->setObjectName("btnForBlock");
    btnForString = new QPushButton("For String", gbForceOhmic);
    btnForString->setObjectName("btnForString");
    for (QPushButton *button : {btnForBlock, btnForString}) {
        button->setFixedSize(120, 31);
        force->addWidget(button);
    }
    connect(btnForBlock, &QPushButton::clicked, this, [this] { ForceMonoblockMeasurement(); });
    connect(btnForString, &QPushButton::clicked, this, [this] { ForceStringMeasurement(); });
    options->addWidget(gbForceOhmic);

    gbOhmicStatus = new QGroupBox(" Ohmic Measurement Status ", pnOptions);
    gbOhmicStatus->setObjectName("gbOhmicStatus");
    gbOhmicStatus->setFixedWidth(432);
    auto *status = new QHBoxLayout(gbOhmicStatus);
    status->addWidget(new QLabel("In progress:", gbOhmicStatus));
    edInProgress = new QLineEdit("-", gbOhmicStatus);
    edInProgress->setObjectName("edInProgress");
    edInProgress->setReadOnly(true);
    edInProgress->setFixedWidth(60);
    status->addWidget(edInProgress);
    status->addWidget(Legend(gbOhmicStatus, "In Progress", QColor(204, 220, 240)));
    // Kept in a member, unlike the legend before it, because UpdateOptionsStrip shows or hides it
    // by controller model.
    pnPendingLegend = Legend(gbOhmicStatus, "Pending", QColor(236, 230, 171));
    pnPendingLegend->setObjectName("pnPendingLegend");
    status->addWidget(pnPendingLegend);
    status->addStretch();
    options->addWidget(gbOhmicStatus);
    options->addStretch();
    column->addWidget(pnOptions);

    vstTable = new TStringDetailTable(FState, tsTable);
    vstTable->setObjectName("vstTable");
    column->addWidget(vstTable, 1);
    pmTable = new QMenu(this);
    pmTable->addAction("Force Ohmic Measurement For Monoblock", this, [this] { ForceMonoblockMeasurement(); });
    vstTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vstTable, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The lithium tree's rows hold module places, not blocks.
        pmTable->actions().front()->setEnabled(!FState.MonitorIsLithium);
        // For a scroll area the signal's position is in viewport coordinates, so it is mapped from
        // the viewport; mapping from the table itself would shift the menu by the header and
        // frame.
        pmTable->popup(vstTable->viewport()->mapToGlobal(at));
    });
    pcDetail->addTab(tsTable, "Table");
}

// Leaves FRequestState alone, so the alternation of the two jobs goes on from where it stood.
void TDetailedStatusForm::RestartAnswers()
{
    SetDataReady(false);
    FResponseCount = 0;
    ++FGeneration;
}

void TDetailedStatusForm::SetR3300ID(std::int32_t id)
{
    // Runs before the comparison, so choosing the same controller again also drops the answers
    // still under way.
    RestartAnswers();
    if (id == R3300ID())
        return;
    TDataCollectorForm::SetR3300ID(id);
    FState.R3300ID = id;
    TCvR3300GuiMgr &controllers = TCvR3300GuiMgr::Singleton();
    // With no controller both values are -1, which matches neither the lithium test nor R3300Model
    // below.
    FState.MonitorType = id > 0 ? controllers.GetMonitorType(id) : -1;
    FState.MonitorSubType = id > 0 ? controllers.GetMonitorSubType(id) : -1;
    FState.MonitorIsLithium = FState.MonitorType == 2 && FState.MonitorSubType == 1;
    // The wider box makes room for the Pending legend, which UpdateOptionsStrip shows for this
    // model alone.
    gbOhmicStatus->setFixedWidth(FState.MonitorType == R3300Model ? 432 : 298);
    FState.ShowLimits = !FState.MonitorIsLithium;
    cbShowLimits->setChecked(FState.ShowLimits);
    // Empties the page before the server calls below, which block the window. The selector is then
    // filled before SetupMeasurements because that asks for the types of FState.StringNumber.
    ResetData();
    FillStringSelector();
    SetupMeasurements();
}

void TDetailedStatusForm::Select(std::int32_t id, std::int32_t stringNumber)
{
    SetR3300ID(id);
    // A change of string even when the controller stays.
    RestartAnswers();
    // Setting the index would otherwise run cbStringsChange and set up the displays one extra
    // time.
    FFillingSelector = true;
    for (int i = 0; i < cbStrings->count(); ++i)
        if (cbStrings->itemData(i).toInt() == stringNumber) {
            cbStrings->setCurrentIndex(i);
            FState.StringName = cbStrings->itemText(i).toStdString();
        }
    FFillingSelector = false;
    // Stored outside the loop, so a number without an entry in the selector is still the one asked
    // for.
    FState.StringNumber = stringNumber;
    SetupMeasurements();
}

void TDetailedStatusForm::cbStringsChange()
{
    RestartAnswers();
    // Stays 0 when the combo box has no current entry, that is, at index -1.
    FState.StringNumber = 0;
    if (const int index = cbStrings->currentIndex(); index >= 0) {
        FState.StringName = cbStrings->itemText(index).toStdString();
        FState.StringNumber = cbStrings->itemData(index).toInt();
    }
    SetupMeasurements();
}

void TDetailedStatusForm::FillStringSelector()
{
    FFillingSelector = true;
    cbStrings->clear();
    if (R3300ID() > 0) {
        TDeviceInputs inputs;
        ServerCalls().GetDeviceInputsForR3300ByType(R3300ID(), StringVoltageInputType, inputs);
        // The entry shows the device name and carries the string number as its data; later lookups
        // go by that number.
        for (const TDeviceInput *input : inputs.Records())
            cbStrings->addItem(QString::fromStdString(input->GetDeviceName()), input->GetMBStringNum());
    }
    // The first entry becomes the selection. The state is set by hand, since the guard keeps
    // cbStringsChange from doing it.
    if (cbStrings->count() > 0) {
        cbStrings->setCurrentIndex(0);
        FState.StringName = cbStrings->itemText(0).toStdString();
        FState.StringNumber = cbStrings->itemData(0).toInt();
    }
    FFillingSelector = false;
}

// Empties readings and displays but keeps the selected controller and string. Needs the three
// display objects, so it must not run before the tabs are built.
void TDetailedStatusForm::ResetData()
{
    vstTable->Clear();
    FState.PointBroker.Clear();
    FCharts->ClearCharts();
    FPanels->ClearStringStats();
    FPanels->ClearStatisticsPanels();
    FDataLoaded = false;
    FStringDataLoaded = false;
    FPanels->ResetAlarmCount();
    edInProgress->setText("-");
}

// Rebuilds the displays for the current selection. With no controller it stops after the reset,
// leaving no measurement types.
void TDetailedStatusForm::SetupMeasurements()
{
    ResetData();
    FState.MeasurementTypes.Clear();
    if (R3300ID() > 0) {
        TIntegerList strings;
        strings.Add(FState.StringNumber);
        TCvServerModule server = ServerCalls();
        // Fills the types in FState first, because the panels, charts and table set up after it
        // work on that same state.
        server.GetSupportedMeasurementTypes(R3300ID(), strings, -2, FState.MeasurementTypes);
        FPanels->SetupStatisticsPanels();
        FPanels->SetupStringStats();
        FCharts->SetupCharts();
        if (FState.MonitorIsLithium) {
            vstTable->SetupLithiumTableColumns();
            vstTable->SetupLithiumTableRows(server);
        } else {
            vstTable->SetupTableColumns();
            vstTable->SetupTableRows(server);
        }
    }
    // Comes last: it asks the table whether it shows ohmic groups, which depends on the columns
    // just set up.
    UpdateOptionsStrip();
}

void TDetailedStatusForm::UpdateOptionsStrip()
{
    const bool ohmic = R3300ID() > 0 && vstTable->OhmicGroupsVisible();
    gbForceOhmic->setVisible(ohmic);
    gbOhmicStatus->setVisible(ohmic);
    pnPendingLegend->setVisible(FState.MonitorType == R3300Model);
    // isHidden tells whether a box was hidden itself. isVisible would also be false while the
    // Graph tab is in front, and the strip would then be hidden for good reason or none.
    pnOptions->setVisible(!gbForceOhmic->isHidden() || !gbOhmicStatus->isHidden());
}

void TDetailedStatusForm::TimerUpdateTimer()
{
    // A tick is skipped, not postponed, while the page is out of sight, has no controller or the
    // shared queue still holds jobs. A slow server therefore does not make requests pile up.
    if (!FFormSelected || !isVisible() || R3300ID() <= 0 || Queue().Count() != 0)
        return;
    // The state holds the kind queued last. It starts as STRING, so the first tick asks for
    // monoblocks, the second for the string and the third for monoblocks again; at 2000 ms a tick,
    // each kind comes every 4 s at best.
    if (FRequestState == TDetailedStatusRequestState::REQUEST_STATE_STRING) {
        Queue().Push(new TStampedMonoblocksJob(this, R3300ID(), FState.StringNumber, FState.StringState, FGeneration));
        FRequestState = TDetailedStatusRequestState::REQUEST_STATE_MONOBLOCK;
    } else {
        auto *job = new TStampedStringsJob(this, R3300ID(), FGeneration);
        TIntegerList strings;
        strings.Add(FState.StringNumber);
        job->SetStringNumbers(strings);
        Queue().Push(job);
        FRequestState = TDetailedStatusRequestState::REQUEST_STATE_STRING;
    }
}

// The job's type selects the displays to refresh. Outdated jobs and jobs of other types return
// early and so do not count as answers.
void TDetailedStatusForm::OnData(TJob &job)
{
    TDataPointWithLimits readings;
    if (auto *strings = dynamic_cast<TStampedStringsJob *>(&job)) {
        if (strings->Generation != FGeneration)
            return;
        FStringDataLoaded = true;
        strings->GetData(readings);
        FState.PointBroker.UpdateData(readings);
        FPanels->UpdateStringStatsPanels();
    } else if (auto *monoblocks = dynamic_cast<TStampedMonoblocksJob *>(&job)) {
        if (monoblocks->Generation != FGeneration)
            return;
        FDataLoaded = true;
        monoblocks->GetData(readings);
        // The broker must hold the new readings before the calls below, as UpdateOhmicStatus reads
        // them back from it.
        FState.PointBroker.UpdateData(readings);
        FCharts->UpdateCharts();
        FPanels->UpdateStatisticsPanels();
        FPanels->UpdateAlarmCount();
        UpdateOhmicStatus();
        vstTable->ReadingsChanged();
    } else {
        return;
    }
    ++FResponseCount;
    // Answers 1 to 3 leave the page not ready and the fourth makes it ready, normally after two of
    // each kind.
    SetDataReady(FResponseCount > 3);
}

void TDetailedStatusForm::UpdateOhmicStatus()
{
    TDataPointWithLimits measuring;
    FState.PointBroker.GetProcessingPoints(R3300ID(), FState.StringNumber, OhmicValue, measuring);
    // If several blocks are being measured, the first record's number is shown; with none, a dash.
    edInProgress->setText(measuring.Count() > 0
                                  ? QString::number((*measuring.Records().begin())->GetMonoblockNumber())
                                  : QString("-"));
}

void TDetailedStatusForm::ForceMonoblockMeasurement()
{
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    // Read before the question is asked, so the block measured is the one selected at the command,
    // even if the table changes while the dialog is open.
    const std::optional<int> monoblock = vstTable->SelectedMonoblock();
    if (R3300ID() <= 0 || !monoblock) {
        dialogs->ShowMessage("No monoblock selected.");
        return;
    }
    if (dialogs->MessageDlg("Ohmic Value measurement\r\nAre you sure you want to force an Ohmic value measurement "
                            "?\r\nNote the measurement may take up to 60 seconds.",
                            platform::TMsgDlgType::Confirmation,
                            platform::TMsgDlgButtons::YesNo) == platform::TModalResult::Yes)
        ServerCalls().ForceImpedance(R3300ID(), FState.StringNumber, TCvServerModule::TImpedanceMode::Monoblock,
                                     *monoblock);
}

void TDetailedStatusForm::ForceStringMeasurement()
{
    if (R3300ID() <= 0)
        return;
    try {
        TStringSelectDialog dialog(this);
        dialog.SetMBStringInFloat(FState.StringState == 2);
        dialog.SetAllStringsInFloat(ServerCalls().CheckAllStringsInFloat(R3300ID()));
        dialog.SetMBStringNum(static_cast<std::uint16_t>(FState.StringNumber));
        // The string comes from the dialog and may differ from the one on the page. The final 0
        // fills the place where the other mode passes a block number.
        if (dialog.exec() == QDialog::Accepted)
            ServerCalls().ForceImpedance(R3300ID(), dialog.MBStringNum(), TCvServerModule::TImpedanceMode::String, 0);
    } catch (const std::exception &e) {
        // Without a handler the exception goes on to the caller instead of being lost.
        if (!OnException())
            throw;
        // The handler takes a job; the page's failure has none of its own.
        TDataPointWithLimitsForStringsJob sender(this, R3300ID());
        // The sender lives just for this call and is not pushed on the queue.
        OnException()(sender, e);
    }
}

void TDetailedStatusForm::SaveToFile()
{
    // Both flags are needed: one answer of each kind must have arrived since the last ResetData.
    FOutputs->SaveToFile(FDataLoaded && FStringDataLoaded);
}

void TDetailedStatusForm::PreviewReport()
{
    FOutputs->PreviewReport();
}
