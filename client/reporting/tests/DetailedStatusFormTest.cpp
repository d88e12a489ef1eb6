#include "client/reporting/tests/DetailedStatusWorld.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "client/reporting/uStatusDetailedStatsPanel.h"
#include "client/reporting/uStatusDetailedStringStatsPanel.h"
#include "client/reporting/uStringDetailCharts.h"
#include "client/reporting/uStringDetailPanels.h"
#include "client/reporting/uStringDetailTableView.h"

#include "KroShare/uKroSystem.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "qtplatform/tests/WindowShot.h"
#include "server/engine/tests/BusRecorder.h"

#include <QTabWidget>

#include <algorithm>

using namespace kroshare;
using namespace server;

// The detailed string status page against the string-detail world: the
// string selector, the refresh cycle on the fake clock, stale answers and
// forced ohmic measurements.
namespace {

using namespace std::chrono_literals;
using namespace stringdetail;
using namespace detailedstatus;

// Runs the window's events without moving the clock until done holds.
bool WaitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The server reads the controller again once its real-time readings are a
// second old; a test that holds the controller's replies waits that long,
// so the jobs it holds really reach the controller.
void LetServerCacheAge()
{
    std::this_thread::sleep_for(1100ms);
}

// A register write (function 16) as "<slave> <address> <first value>", in hex.
struct TWrite {
    int Slave;
    int Address;
    int Value;
    bool operator==(const TWrite &) const = default;
};

std::vector<TWrite> Writes(TR3300Simulator &simulator)
{
    std::vector<TWrite> writes;
    for (const TR3300Request &request : simulator.Requests())
        if (request.Function == 16 && request.Data.size() >= 7)
            writes.push_back({request.Slave, request.Data[0] << 8 | request.Data[1],
                              request.Data[5] << 8 | request.Data[6]});
    return writes;
}

std::vector<std::string> Entries(const QComboBox &box)
{
    std::vector<std::string> entries;
    for (int i = 0; i < box.count(); ++i)
        entries.push_back(box.itemText(i).toStdString() + "=" + std::to_string(box.itemData(i).toInt()));
    return entries;
}

// The first column whose header starts so.
int ColumnOf(const QAbstractItemModel &model, const QString &caption)
{
    for (int column = 0; column < model.columnCount(); ++column)
        if (model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().startsWith(caption))
            return column;
    return -1;
}

QColor Fill(const TStringDetailTable &table, int block, int column)
{
    const QAbstractItemModel &model = *table.model();
    return model.data(model.index(block - 1, column), TStringDetailTableModel::CellFillRole).value<QColor>();
}

using DetailedStatus = DetailedStatusWorld;

// The selector lists the strings and shows the first; the ticks alternate
// the monoblock and the string job and issue nothing while one waits;
// DataReady turns true with the fourth answer.
TEST_F(DetailedStatus, ShowsTheFirstStringAndRefreshesItAlternatelyOneJobAtATime)
{
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().LeadAcid);
    EXPECT_EQ(Entries(*form.cbStrings), (std::vector<std::string>{"String 1 Voltage=1", "String 2 Voltage=2"}));
    EXPECT_EQ(form.cbStrings->currentIndex(), 0);
    EXPECT_EQ(form.StringNumber(), String);
    EXPECT_EQ(form.StringName(), "String 1 Voltage");
    EXPECT_TRUE(form.cbShowLimits->isChecked());
    EXPECT_FALSE(form.DataReady());

    // The controller holds its replies: the first job runs, the second
    // waits, and a tick meanwhile issues nothing.
    LetServerCacheAge();
    World().R3300Simulator().Script({.Function = 4, .Count = -1, .DelayMs = 1500});
    EXPECT_EQ(form.RequestState(), TDetailedStatusRequestState::REQUEST_STATE_STRING);
    Tick();
    EXPECT_EQ(form.RequestState(), TDetailedStatusRequestState::REQUEST_STATE_MONOBLOCK);
    ASSERT_TRUE(WaitFor([&] { return Queue->Count() == 0; }));
    Tick();
    EXPECT_EQ(form.RequestState(), TDetailedStatusRequestState::REQUEST_STATE_STRING);
    EXPECT_EQ(Queue->Count(), 1);
    Tick();
    EXPECT_EQ(form.RequestState(), TDetailedStatusRequestState::REQUEST_STATE_STRING) << "a job still waits";
    EXPECT_EQ(Queue->Count(), 1);
    World().R3300Simulator().ClearScripts();

    ASSERT_TRUE(RunUntilAnswers(4));
    EXPECT_TRUE(form.DataReady());
    EXPECT_TRUE(form.DataLoaded());
    EXPECT_TRUE(form.StringDataLoaded());
    ExpectReadyFromTheFourthAnswer();
    EXPECT_NE(form.State().PointBroker.GetDataPoint(Seed().LeadAcid, String, 1, 1), nullptr);
    EXPECT_NE(form.State().PointBroker.GetDataPoint(Seed().LeadAcid, String, 0, 3), nullptr);
}

// Once the answers are in: the panels with the lowest and highest block,
// the state text, the counts of distinct blocks, one chart per graph type
// with limit lines for the set limits only, and the table painted in the
// order warning, alarm, pending, being measured.
TEST_F(DetailedStatus, ShowsTheStringsReadingsInPanelsChartsAndTable)
{
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().LeadAcid);
    ASSERT_TRUE(RunUntilAnswers(4));
    const int r3300 = Seed().LeadAcid;

    TStatusDetailedStatsPanel *voltage = form.Panels().FindStatsPanel(1);
    ASSERT_NE(voltage, nullptr);
    EXPECT_EQ(voltage->MinMBBox->text(), QString("#%1").arg(BothBlock));
    EXPECT_EQ(voltage->MaxMBBox->text(), QString("#%1").arg(AlarmBlock));
    EXPECT_EQ(form.Panels().StateText->text(), "Float");
    bool stringVoltageShown = false;
    for (const auto &panel : form.Panels().StringStatsPanels())
        if (panel->DeviceType() == 3)
            stringVoltageShown = panel->TypeValue->text().startsWith("324");
    EXPECT_TRUE(stringVoltageShown);
    int warnings = 0, alarms = 0;
    std::vector<int> warned, alarmed;
    form.State().PointBroker.CountAlarms(r3300, String, true, warnings, alarms, warned, alarmed);
    EXPECT_EQ(warnings, 2);  // WarningBlock, and BothBlock's temperature
    EXPECT_EQ(alarms, 2);    // AlarmBlock, BothBlock
    EXPECT_EQ(form.Panels().WarningCount->text(), QString::number(warnings));
    EXPECT_EQ(form.Panels().AlarmCount->text(), QString::number(alarms));

    TStringDetailCharts &charts = form.Charts();
    EXPECT_EQ(charts.Charts().size(), 3u);
    EXPECT_EQ(charts.FindChart(13), nullptr);
    const struct {
        int Type;
        bool LowLimit, HighLimit, LowWarning, HighWarning;
    } limits[] = {{1, true, true, true, true}, {7, false, true, false, true}, {5, false, true, false, false}};
    for (const auto &c : limits) {
        SCOPED_TRACE(c.Type);
        reports::TBarChartHelper *helper = charts.FindChartHelper(c.Type);
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(helper->Settings().GetLowLimit(), c.LowLimit);
        EXPECT_EQ(helper->Settings().GetHighLimit(), c.HighLimit);
        EXPECT_EQ(helper->Settings().GetLowWarning(), c.LowWarning);
        EXPECT_EQ(helper->Settings().GetHighWarning(), c.HighWarning);
        EXPECT_EQ(helper->LowLimitSeries() != nullptr, c.LowLimit);
        EXPECT_EQ(helper->HighLimitSeries() != nullptr, c.HighLimit);
    }

    const TStringDetailTable &table = form.Table();
    ASSERT_EQ(table.model()->rowCount(), Blocks);
    const int volts = ColumnOf(*table.model(), "Voltage");
    const int degrees = ColumnOf(*table.model(), "Temperature");
    const int ohms = ColumnOf(*table.model(), "Ohmic(");
    ASSERT_GE(volts, 1);
    ASSERT_GE(degrees, 1);
    ASSERT_GE(ohms, 1);
    const QColor warning(255, 182, 28), alarm(233, 75, 59), pending(236, 230, 171), measuring(150, 184, 224);
    EXPECT_EQ(Fill(table, WarningBlock, volts), warning);
    EXPECT_EQ(Fill(table, AlarmBlock, volts), alarm);
    EXPECT_EQ(Fill(table, BothBlock, volts), alarm);
    EXPECT_EQ(Fill(table, BothBlock, degrees), warning);
    EXPECT_EQ(Fill(table, PendingBlock, ohms), pending);
    EXPECT_EQ(Fill(table, MeasuringBlock, ohms), measuring);
    EXPECT_FALSE(Fill(table, 1, volts).isValid());
    EXPECT_EQ(form.edInProgress->text(), QString::number(MeasuringBlock));
    EXPECT_FALSE(form.pnPendingLegend->isHidden());

    SaveWindowShot(form, "detailed-status-graph");
    form.pcDetail->setCurrentWidget(form.tsTable);
    QApplication::processEvents();
    SaveWindowShot(form, "detailed-status-table");
}

// Not selected by the host, hidden, or without a controller: no job.
TEST_F(DetailedStatus, RefreshesOnlyWhileSelectedShownAndOnAController)
{
    TDetailedStatusForm &form = MakeForm();
    Tick();
    EXPECT_EQ(form.RequestState(), TDetailedStatusRequestState::REQUEST_STATE_STRING) << "no controller";
    form.SetR3300ID(Seed().LeadAcid);
    form.SetFormSelected(false);
    Tick();
    EXPECT_EQ(form.RequestState(), TDetailedStatusRequestState::REQUEST_STATE_STRING) << "not selected";
    form.SetFormSelected(true);
    form.hide();
    Tick();
    EXPECT_EQ(form.RequestState(), TDetailedStatusRequestState::REQUEST_STATE_STRING) << "hidden";
    form.show();
    Tick();
    EXPECT_EQ(form.RequestState(), TDetailedStatusRequestState::REQUEST_STATE_MONOBLOCK);
    // The host's -3 empties the page and stops the cycle.
    form.SetR3300ID(-3);
    EXPECT_EQ(form.cbStrings->count(), 0);
    Tick();
    EXPECT_EQ(form.RequestState(), TDetailedStatusRequestState::REQUEST_STATE_MONOBLOCK);
}

// A change of string, then of controller, while a job runs: its answer is
// freed unmerged and uncounted, and DataReady waits for four answers for
// the new string.
TEST_F(DetailedStatus, DropsTheAnswerOfAJobQueuedBeforeTheStringOrControllerChanged)
{
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().LeadAcid);
    LetServerCacheAge();
    World().R3300Simulator().ClearRequests();
    World().R3300Simulator().Script({.Function = 4, .Count = -1, .DelayMs = 1000});
    Tick();
    ASSERT_TRUE(WaitFor([&] { return !World().R3300Simulator().Requests().empty(); }));

    form.cbStrings->setCurrentIndex(1);
    EXPECT_EQ(form.StringNumber(), SecondString);
    EXPECT_EQ(form.StringName(), "String 2 Voltage");
    World().R3300Simulator().ClearScripts();
    ASSERT_TRUE(WaitFor([&] { return !Deliveries.empty(); }));
    EXPECT_EQ(form.ResponseCount(), 0);
    EXPECT_FALSE(form.DataLoaded());

    ASSERT_TRUE(RunUntilAnswers(4));
    EXPECT_TRUE(form.DataReady());
    ExpectReadyFromTheFourthAnswer();
    const TDataPointWithLimitBroker &cache = form.State().PointBroker;
    EXPECT_EQ(cache.GetDataPoint(Seed().LeadAcid, String, AnyDataPointField, AnyDataPointField), nullptr)
            << "the old string's readings were merged";
    EXPECT_NE(cache.GetDataPoint(Seed().LeadAcid, SecondString, FirstOfSecond, 1), nullptr);

    // The same for a change of controller on the same queue. The held job is
    // a monoblock job, which the server reads from the controller: when the
    // cycle is due for a string job, that one is issued first. A tick issues
    // nothing while a job waits.
    ASSERT_TRUE(WaitFor([&] { return Queue->Count() == 0; }));
    if (form.RequestState() == TDetailedStatusRequestState::REQUEST_STATE_MONOBLOCK) {
        Tick();
        ASSERT_TRUE(WaitFor([&] { return Queue->Count() == 0; }));
    }
    LetServerCacheAge();
    World().R3300Simulator().ClearRequests();
    World().R3300Simulator().Script({.Function = 4, .Count = -1, .DelayMs = 1000});
    Tick();
    ASSERT_TRUE(WaitFor([&] { return !World().R3300Simulator().Requests().empty(); }));
    form.SetR3300ID(Seed().Lithium);
    World().R3300Simulator().ClearScripts();
    Deliveries.clear();
    ASSERT_TRUE(WaitFor([&] { return !Deliveries.empty(); }));
    EXPECT_EQ(form.ResponseCount(), 0);
    ASSERT_TRUE(RunUntilAnswers(4));
    ExpectReadyFromTheFourthAnswer();
    EXPECT_EQ(cache.GetDataPoint(Seed().LeadAcid, AnyDataPointField, AnyDataPointField, AnyDataPointField), nullptr)
            << "the old controller's readings were merged";
    EXPECT_NE(cache.GetDataPoint(Seed().Lithium, String, 1, 1), nullptr);
}

// Select: a string the selector lacks is shown by its number; the same
// controller again restarts the count without rebuilding; a controller
// without strings leaves the selector empty and the string as it was.
TEST_F(DetailedStatus, SelectsListedAndUnlistedStringsAndKeepsTheDisplaysForTheSameController)
{
    TDetailedStatusForm &form = MakeForm();
    form.Select(Seed().LeadAcid, SecondString);
    EXPECT_EQ(form.cbStrings->currentIndex(), 1);
    EXPECT_EQ(form.StringNumber(), SecondString);
    ASSERT_TRUE(RunUntilAnswers(4));
    EXPECT_NE(form.State().PointBroker.GetDataPoint(Seed().LeadAcid, SecondString, FirstOfSecond, 1), nullptr);

    form.SetR3300ID(Seed().LeadAcid);
    EXPECT_FALSE(form.DataReady());
    EXPECT_EQ(form.ResponseCount(), 0);
    EXPECT_EQ(form.StringNumber(), SecondString);
    EXPECT_NE(form.State().PointBroker.GetDataPoint(Seed().LeadAcid, SecondString, FirstOfSecond, 1), nullptr)
            << "the displays were rebuilt";

    form.Select(Seed().LeadAcid, 7);
    EXPECT_EQ(form.StringNumber(), 7);
    EXPECT_EQ(form.cbStrings->currentIndex(), 1) << "the selector is unchanged";
    EXPECT_EQ(form.State().MeasurementTypes.Count(), 0);
    EXPECT_EQ(form.State().PointBroker.GetDataPoint(AnyDataPointField, AnyDataPointField, AnyDataPointField,
                                                    AnyDataPointField),
              nullptr);

    form.SetR3300ID(Bare());
    EXPECT_EQ(form.cbStrings->count(), 0);
    EXPECT_EQ(form.StringNumber(), 7);
}

// "For Block" without a row says so and sends nothing; "For String" with
// "All strings" starts the whole controller's test. The force call has no
// reply: an answered call after it shows the stream in step.
TEST_F(DetailedStatus, ForcesOhmicMeasurementsOfAStringOrAllStrings)
{
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().LeadAcid);
    TR3300Simulator &simulator = World().R3300Simulator();
    simulator.ClearRequests();
    form.btnForBlock->click();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"No monoblock selected."});
    ServerCalls().CheckAllStringsInFloat(Seed().LeadAcid);
    EXPECT_EQ(Writes(simulator), std::vector<TWrite>{});

    // The row of block 5, and Yes: the controller looks up the block's unit
    // and channel, and the unit measures that channel.
    Dialogs->Clear();
    form.Table().setCurrentIndex(form.Table().model()->index(WarningBlock - 1, 0));
    Dialogs->Answer(platform::TModalResult::Yes);
    form.btnForBlock->click();
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{"Ohmic Value measurement\r\nAre you sure you want to force an Ohmic value "
                                       "measurement ?\r\nNote the measurement may take up to 60 seconds."});
    ServerCalls().CheckAllStringsInFloat(Seed().LeadAcid);
    EXPECT_EQ(Writes(simulator), (std::vector<TWrite>{{OwnUnit, R3300_HOLDING_FORCE_MB_IMPEDANCE, WarningBlock}}));
    bool mappingRead = false;
    for (const TR3300Request &request : simulator.Requests())
        mappingRead = mappingRead || (request.Function == 4 && request.Data.size() >= 2 &&
                                      (request.Data[0] << 8 | request.Data[1]) == R3300_INPUT_MB_MAPPING + WarningBlock - 1);
    EXPECT_TRUE(mappingRead);
    // No answers nothing.
    simulator.ClearRequests();
    Dialogs->Answer(platform::TModalResult::No);
    form.btnForBlock->click();
    ServerCalls().CheckAllStringsInFloat(Seed().LeadAcid);
    EXPECT_EQ(Writes(simulator), std::vector<TWrite>{});

    const struct {
        const char *Choice;
        int Value;  // the string index written, 0xFFFF for all
    } cases[] = {{"btnSingleString", String - 1}, {"btnAllStrings", 0xFFFF}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Choice);
        simulator.ClearRequests();
        OnNextModal([&](QWidget &modal) {
            modal.findChild<QRadioButton *>(c.Choice)->click();
            modal.findChild<QPushButton *>("bnOk")->click();
        });
        form.btnForString->click();
        ServerCalls().CheckAllStringsInFloat(Seed().LeadAcid);
        EXPECT_EQ(Writes(simulator), (std::vector<TWrite>{{Slave, R3300_HOLDING_FORCE_STRING_IMPEDANCE, c.Value}}));
    }
    // Cancel sends nothing.
    simulator.ClearRequests();
    OnNextModal([](QWidget &modal) { modal.findChild<QPushButton *>("bnCancel")->click(); });
    form.btnForString->click();
    ServerCalls().CheckAllStringsInFloat(Seed().LeadAcid);
    EXPECT_EQ(Writes(simulator), std::vector<TWrite>{});

    // A failure on the way goes to the page's error handler, not further.
    std::vector<std::string> errors;
    form.SetOnException([&](TJob &, const std::exception &e) { errors.push_back(e.what()); });
    simulator.Script({.Function = 4, .Count = -1, .ExceptionCode = 4});
    form.btnForString->click();
    simulator.ClearScripts();
    EXPECT_EQ(errors.size(), 1u);
}

// The options strip shows while ohmic values are supported: not for the
// lithium controller, whose "Show Limits" is also cleared.
TEST_F(DetailedStatus, ShowsTheOhmicOptionsOnlyWithOhmicValuesAndClearsShowLimitsForLithium)
{
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().LeadAcid);
    EXPECT_FALSE(form.pnOptions->isHidden());
    EXPECT_FALSE(form.pnPendingLegend->isHidden());
    EXPECT_EQ(form.gbOhmicStatus->maximumWidth(), 432);
    form.SetR3300ID(Seed().Lithium);
    EXPECT_TRUE(form.pnOptions->isHidden());
    EXPECT_TRUE(form.gbForceOhmic->isHidden());
    EXPECT_FALSE(form.cbShowLimits->isChecked());
    EXPECT_FALSE(form.State().ShowLimits);
    EXPECT_EQ(form.gbOhmicStatus->maximumWidth(), 298);
    EXPECT_TRUE(form.pnPendingLegend->isHidden());
}

// "In progress:" shows the block being measured.
TEST_F(DetailedStatus, ShowsTheBlockBeingMeasured)
{
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().LeadAcid);
    EXPECT_EQ(form.edInProgress->text(), "-");
    ASSERT_TRUE(RunUntil([&] { return form.DataLoaded(); }));
    EXPECT_EQ(form.edInProgress->text(), QString::number(MeasuringBlock));
    const TDataPointWithLimit *pending = form.State().PointBroker.GetDataPoint(Seed().LeadAcid, String, PendingBlock, 5);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->GetIsProcessingNext());
}

} // namespace

namespace {

// The lithium controller: the tree of two modules of eight blocks, no
// ohmic groups, "Show Limits" cleared, and the pop-up command off, as the
// tree's rows hold module places.
TEST_F(DetailedStatus, ShowsTheLithiumStringAsATreeOfModules)
{
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().Lithium);
    ASSERT_TRUE(RunUntilAnswers(2));
    EXPECT_FALSE(form.cbShowLimits->isChecked());
    EXPECT_TRUE(form.pnOptions->isHidden());
    const QAbstractItemModel &model = *form.Table().model();
    ASSERT_EQ(model.rowCount(), 2);
    const struct {
        const char *Number, *Blocks;
    } modules[] = {{"1", "1 - 8"}, {"2", "9 - 16"}};
    for (int row = 0; row < 2; ++row) {
        const QModelIndex module = model.index(row, 0);
        EXPECT_EQ(model.data(module).toString(), modules[row].Number);
        EXPECT_EQ(model.data(model.index(row, 6)).toString(), modules[row].Blocks);
        EXPECT_EQ(model.rowCount(module), 8);
    }
    EXPECT_FALSE(form.Table().SelectedMonoblock());

    form.pcDetail->setCurrentWidget(form.tsTable);
    form.Table().expandAll();
    QApplication::processEvents();
    SaveWindowShot(form, "detailed-status-lithium");
}

} // namespace

namespace {

// Save is refused silently until both kinds of answer are in; then "x.csv"
// is written and announced, and View writes the report into the documents
// folder and opens it once.
TEST_F(DetailedStatus, SavesAndViewsTheStringOnceBothKindsOfAnswerAreIn)
{
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().LeadAcid);
    form.SaveToFile();
    EXPECT_TRUE(Dialogs->Shown().empty());
    ASSERT_TRUE(RunUntil([&] { return form.DataLoaded() && form.StringDataLoaded(); }));

    const TTempFolder folder;
    const std::filesystem::path csv = folder.Path() / "x.csv";
    const TBusRecorder updates([](const std::string &name) { return name == "CLEVENT_REPORTMGR_UPDATE"; });
    Dialogs->AnswerFile(csv.string());
    form.SaveToFile();
    ASSERT_TRUE(std::filesystem::exists(csv));
    EXPECT_GT(std::filesystem::file_size(csv), 0u);
    EXPECT_EQ(updates.Messages().size(), 1u);

    form.PreviewReport();
    const std::filesystem::path documents =
            std::filesystem::path(GetFolder(TFolderType::PrivateUserDocuments)) / "Corvane/Velto";
    bool written = false;
    for (const auto &entry : std::filesystem::directory_iterator(documents))
        written = written || (entry.path().filename().string().starts_with("String Detail Report - North - String1 - ") &&
                              entry.path().filename().string().ends_with(" - SD.pdf"));
    EXPECT_TRUE(written);
    EXPECT_EQ(Dialogs->Opened().size(), 1u);
    EXPECT_EQ(updates.Messages().size(), 2u);
}

// With the unit "f" (the switch is the process's: a test process of its
// own), temperatures, their limits and statistics show in Fahrenheit and
// the spread scales by 1.8.
TEST_F(DetailedStatus, WithUnitFShowsTemperaturesInFahrenheit)
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.TemperatureUnit = "f";
    SetVeltoClientIniConsts(settings);
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().LeadAcid);
    ASSERT_TRUE(RunUntil([&] { return form.DataLoaded(); }));
    TStatusDetailedStatsPanel *temperature = form.Panels().FindStatsPanel(7);
    ASSERT_NE(temperature, nullptr);
    EXPECT_TRUE(temperature->GroupBox->title().contains("°F")) << temperature->GroupBox->title().toStdString();
    EXPECT_EQ(temperature->MaxValueBox->text(), "96.8");  // BothBlock's 36.0 °C
    EXPECT_EQ(temperature->VariationBox->text(), "23.2"); // (36.0 - 23.1) × 1.8
    const QAbstractItemModel &model = *form.Table().model();
    const int degrees = ColumnOf(model, "Temperature");
    EXPECT_EQ(model.data(model.index(BothBlock - 1, degrees)).toString(), "96.8");
    settings.TemperatureUnit = "c";
    SetVeltoClientIniConsts(settings);
}

} // namespace
