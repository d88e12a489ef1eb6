#include "client/reporting/tests/DetailedStatusWorld.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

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

    ASSERT_TRUE(RunUntilAnswers(3));
    EXPECT_EQ(form.ResponseCount(), 3);
    EXPECT_FALSE(form.DataReady());
    EXPECT_TRUE(form.DataLoaded());
    EXPECT_TRUE(form.StringDataLoaded());
    ASSERT_TRUE(RunUntilAnswers(4));
    EXPECT_TRUE(form.DataReady());
    EXPECT_NE(form.State().PointBroker.GetDataPoint(Seed().LeadAcid, String, 1, 1), nullptr);
    EXPECT_NE(form.State().PointBroker.GetDataPoint(Seed().LeadAcid, String, 0, 3), nullptr);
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

// A change of string while a job runs: its answer is freed unmerged and
// uncounted, and DataReady waits for four answers for the new string.
TEST_F(DetailedStatus, DropsTheAnswerOfAJobQueuedBeforeTheStringChanged)
{
    TDetailedStatusForm &form = MakeForm();
    form.SetR3300ID(Seed().LeadAcid);
    int delivered = 0;
    Queue->SetJobComplete([&] { ++delivered; });
    LetServerCacheAge();
    World().R3300Simulator().ClearRequests();
    World().R3300Simulator().Script({.Function = 4, .Count = -1, .DelayMs = 1000});
    Tick();
    ASSERT_TRUE(WaitFor([&] { return !World().R3300Simulator().Requests().empty(); }));

    form.cbStrings->setCurrentIndex(1);
    EXPECT_EQ(form.StringNumber(), SecondString);
    EXPECT_EQ(form.StringName(), "String 2 Voltage");
    World().R3300Simulator().ClearScripts();
    ASSERT_TRUE(WaitFor([&] { return delivered >= 1; }));
    EXPECT_EQ(form.ResponseCount(), 0);
    EXPECT_FALSE(form.DataLoaded());

    ASSERT_TRUE(RunUntilAnswers(3));
    EXPECT_FALSE(form.DataReady());
    ASSERT_TRUE(RunUntilAnswers(4));
    EXPECT_TRUE(form.DataReady());
    const TDataPointWithLimitBroker &cache = form.State().PointBroker;
    EXPECT_EQ(cache.GetDataPoint(Seed().LeadAcid, String, AnyDataPointField, AnyDataPointField), nullptr)
            << "the old string's readings were merged";
    EXPECT_NE(cache.GetDataPoint(Seed().LeadAcid, SecondString, FirstOfSecond, 1), nullptr);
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
