/*
 * Tests the alarm status view at four depths: its text helpers without a server, its active page
 * against a live alarm manager, its place in the main window, and its history search over seeded
 * events. On the active page, rows come from the server or from elements that the tests send on
 * the client's local message bus, and both take the same way into the list. The fixtures create
 * the client, then the alarm manager singleton, then the view, and release them in reverse. The
 * history suites run without the alarm manager and wait for a loader that brings in events step by
 * step.
 */
#include "client/shell/uAlarmStatusView.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/shell/uAlarmNotifyDialog.h"
#include "client/shell/uClientAlarmManager.h"
#include "client/shell/uEventsQuery.h"
#include "client/shell/tests/SimulatorAlarmWorld.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/MainWindowClient.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uR3302AlarmDefinitions.h"
#include "model/inputs/uMeasurementBasics.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "model/rules/uR3300AlarmDefinitions.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "server/engine/tests/BusRecorder.h"
#include "server/engine/tests/StoredEvents.h"
#include "testing/uReportDatabase.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// ---- The texts, without a server ----

struct TEventSeed {
    // Picks the class that MakeEvent creates. Definition is read only when this is true, and the
    // other defaults describe an R3300 event without a string or block.
    bool R3302 = false;
    int MonitorType = 1;
    int Source = 0;
    int AlarmType = 0;
    int EventType = 0;
    int Definition = 0;
    int String = 0;
    int Block = 0;
    int ReadingState = 0;
    int StringState = 0;
};

// Builds an unsaved event from a seed, so the text helpers can be checked without a database or a
// server. A field left out of the seed is still set, to its default, so no case depends on what
// Create leaves in the event.
std::unique_ptr<TCvEvent> MakeEvent(const TEventSeed &seed)
{
    std::unique_ptr<TCvEvent> event;
    if (seed.R3302) {
        auto r3302 = TCvEvR3302::Create();
        // Set before the move below, because the local pointer is empty afterwards and the base
        // pointer sees only the members of TCvEvent.
        r3302->SetAlarmDefinitionId(seed.Definition);
        event = std::move(r3302);
    } else {
        event = TCvEvent::Create();
    }
    event->SetMonitorType(seed.MonitorType);
    event->SetEventSource(seed.Source);
    event->SetVeltoAlarmTypeId(seed.AlarmType);
    event->SetEventTypeID(seed.EventType);
    event->SetStringNumber(seed.String);
    event->SetMonoblockNumber(seed.Block);
    event->SetReadingState(seed.ReadingState);
    event->SetStringState(seed.StringState);
    event->EndUpdate();
    return event;
}

// Each row fixes one rule of the location text. Type 6 names the block, so string 2 with block 7
// gives "Feed B Block 7", while type 4 on a lead-acid system drops block 5 and gives "String 1".
// Sub type 1 writes "Cell" for either type, and definition 92 writes "Channel" on lead-acid.
TEST(AlarmStatusTexts, LocationOfEveryKindOfEvent)
{
    const TVeltoAlarmDefinitions types;
    struct TCase {
        const char *Name;
        TEventSeed Seed;
        // 1 marks a lithium system. The cases pass both 0 and -1 for systems that must read as
        // lead-acid.
        int SubType;
        std::string Expected;
    };
    // 92 is the R3302's ambient temperature error, of type 40 (with a
    // monoblock number); 10 a block voltage alarm of type 6.
    const TCase cases[] = {
        {"lead-acid ambient error", {.R3302 = true, .MonitorType = 2, .AlarmType = 40, .Definition = 92, .String = 1, .Block = 3}, 0, "String 1 Channel 3"},
        {"the same on a lithium system", {.R3302 = true, .MonitorType = 2, .AlarmType = 40, .Definition = 92, .String = 1, .Block = 3}, 1, "String 1 Cell 3"},
        {"lead-acid block alarm", {.R3302 = true, .MonitorType = 2, .AlarmType = 6, .Definition = 10, .String = 2, .Block = 7}, -1, "Feed B Block 7"},
        {"lithium cell whatever the type", {.R3302 = true, .MonitorType = 2, .AlarmType = 4, .Definition = 10, .String = 1, .Block = 5}, 1, "String 1 Cell 5"},
        {"lead-acid type without a block", {.R3302 = true, .MonitorType = 2, .AlarmType = 4, .Definition = 10, .String = 1, .Block = 5}, 0, "String 1"},
        {"R3302 alarm of the system", {.R3302 = true, .MonitorType = 2, .Source = 3, .AlarmType = 20}, 0, ""},
        {"dashboard alarm without detail", {.Source = 3, .AlarmType = 14}, -1, "Dashboard"},
        {"dashboard alarm of a block", {.Source = 3, .AlarmType = 6, .String = 1, .Block = 2}, -1, "Dashboard String 1 Block 2"},
        {"R3300 block alarm", {.AlarmType = 6, .String = 2, .Block = 5}, -1, "Feed B Block 5"},
        {"R3300 type without a block", {.AlarmType = 4, .String = 2, .Block = 5}, -1, "Feed B"},
        {"R3300 block 0", {.AlarmType = 6, .String = 1}, -1, "String 1"},
        {"unknown monitor type as an R3300", {.MonitorType = 0, .Source = 3, .AlarmType = 9, .String = 1, .Block = 1}, -1, "String 1 Block 1"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Only string 2 gets a name of its own, so an expected "Feed B" proves that the text came
        // through this callback and not from a built-in "String 2".
        const TAlarmEventSystem system{c.SubType, [](int string) {
                                           return string == 2 ? std::string("Feed B") : "String " + std::to_string(string);
                                       }};
        EXPECT_EQ(DescribeLocation(*MakeEvent(c.Seed), types, system), c.Expected);
    }
}

// The event type gives the first words, and the system type decides which states may follow. With
// type 6, reading state 1 and string state 4 give "High Discharge"; type 13 turns reading state 2
// and string state 3 into "Low" alone; type 7 adds nothing. An R3302 event takes its definition's
// text and ignores both states.
TEST(AlarmStatusTexts, AlarmTextOfEveryKindOfEvent)
{
    const TVeltoAlarmDefinitions types;
    const TR3300AlarmDefinitions r3300;
    const TR3302AlarmDefinitions r3302;
    struct TCase {
        TEventSeed Seed;
        std::string Expected;
    };
    // R3300 event type 1 "Monoblock Voltage", 2 "Temperature"; system type
    // 6 carries both states, 13 the reading state only, 7 neither.
    const TCase cases[] = {
        {{.R3302 = true, .MonitorType = 2, .AlarmType = 6, .Definition = 92, .ReadingState = 2, .StringState = 2},
         "Ambient Temperature Error"},
        {{.AlarmType = 6, .EventType = 1, .ReadingState = 2, .StringState = 2}, "Monoblock Voltage Low Float"},
        {{.AlarmType = 6, .EventType = 1, .ReadingState = 1, .StringState = 4}, "Monoblock Voltage High Discharge"},
        {{.AlarmType = 6, .EventType = 1, .ReadingState = 3, .StringState = 5}, "Monoblock Voltage Unknown"},
        {{.AlarmType = 6, .EventType = 1, .ReadingState = 0, .StringState = 1}, "Monoblock Voltage Idle"},
        {{.AlarmType = 6, .EventType = 1, .ReadingState = 1, .StringState = 3}, "Monoblock Voltage High Charge"},
        {{.AlarmType = 6, .EventType = 1, .StringState = 9}, "Monoblock Voltage"},
        {{.AlarmType = 13, .EventType = 2, .ReadingState = 2, .StringState = 3}, "Temperature Low"},
        {{.AlarmType = 7, .EventType = 1, .ReadingState = 1, .StringState = 3}, "Monoblock Voltage"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(DescribeAlarm(*MakeEvent(c.Seed), types, r3300, r3302), c.Expected);
    }
}

TEST(AlarmStatusTexts, LimitsColoursAndCsvFields)
{
    struct TLimits {
        double Low, High;
        std::string Expected;
    };
    // An end equal to NoMeasurementValue is left out together with the dash, so one known limit
    // stands alone whichever end it is. Zero and -1000000.5 are real limits and must be printed.
    for (const TLimits &c : std::vector<TLimits>{{NoMeasurementValue, 12.5, "12.50"},
                                                 {11, 14, "11.00 - 14.00"},
                                                 {NoMeasurementValue, NoMeasurementValue, ""},
                                                 {12.5, NoMeasurementValue, "12.50"},
                                                 {-1000000.5, 3, "-1000000.50 - 3.00"},
                                                 {0, 0, "0.00 - 0.00"}})
        EXPECT_EQ(DescribeLimits(c.Low, c.High), c.Expected) << c.Low << " " << c.High;

    // A time of exactly midnight is shown as a bare date. One second later the full date and time
    // appear, which is why both sides of that border are checked.
    const TDateTime midnight = EncodeDate(2026, 11, 30);
    EXPECT_EQ(AlarmListTime(midnight), DisplayDate(midnight));
    EXPECT_EQ(AlarmListTime(midnight + OneSecond), TableDateTime(midnight + OneSecond));
    EXPECT_NE(AlarmListTime(midnight + OneSecond), DisplayDate(midnight));

    EXPECT_EQ(GetEventColor(0), QColor(128, 128, 128));
    EXPECT_EQ(GetEventColor(1), QColor(216, 73, 54));
    EXPECT_EQ(GetEventColor(2), QColor(237, 216, 60));
    EXPECT_EQ(GetEventColor(3), QColor(90, 147, 172));
    // Severities outside 0 to 3, negative ones included, fall back to the colour of severity 1, so
    // an unknown alarm stands out and is not left uncoloured.
    EXPECT_EQ(GetEventColor(7), QColor(216, 73, 54));
    EXPECT_EQ(GetEventColor(-1), QColor(216, 73, 54));

    // A field is quoted only if it holds a comma, a quote, a carriage return or a line feed; a
    // space alone is not enough. Quotes inside are doubled, and an empty last field still leaves
    // its comma.
    EXPECT_EQ(CsvLine({"a", "b c", ""}), "a,b c,");
    EXPECT_EQ(CsvLine({"Depot, East", "x"}), "\"Depot, East\",x");
    EXPECT_EQ(CsvLine({"say \"hi\""}), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvLine({"two\r\nlines", "cr\r", "lf\n"}), "\"two\r\nlines\",\"cr\r\",\"lf\n\"");
}

// ---- Shared by the suites on the kit's world ----

// One pushed alarm element as the server's alarm manager writes it.
json Element(int action, int key, int r3300, bool r3302 = false, double received = 46000.5, int source = 0)
{
    // The values are read by position. Index 1 is the action (0 raises, 1 lowers, 2 orphans),
    // index 2 the key, index 6 the source and index 9 the three-character state, which some tests
    // overwrite after the call. The constants describe a high block voltage while charging, on
    // string 1, block 4.
    json element = json::array({r3302 ? "TCvEvR3302" : "TCvEvent", action, key, r3300, r3302 ? 2 : 1, 1, source, 1, 4,
                                "A  ", "unsupported", 46000.25, received, 46000.75, 0.0, 2, 1, 3, 1, 6, "13.5",
                                "12.25", "14.75"});
    // An R3302 element carries seven more values. They are appended one at a time because the
    // element has to stay a flat array; pushing the whole array would nest it as a single value.
    if (r3302)
        for (const json &value : json::array({10, 601, false, false, 0.0, false, 0.0}))
            element.push_back(value);
    return element;
}

// Feeds the client directly, past the server and the simulators, so the alarms exist in this
// client alone. The rows have changed by the time the call returns, and the tests read them
// without running the event loop.
void Push(const std::vector<json> &elements)
{
    TCVLocalMessage::SendMessage("MLEVENT_PUSH_CLIENT_INIT", json{{"alarms", elements}}.dump());
}

// Finds a row by event key whether or not a filter hides it, unlike ShownKeys. That lets a test
// tell a hidden row from one that was removed. The result is null when no row has the key.
TVirtualNode *RowOf(const TAlarmStatusView &view, const TVirtualStringTree &tree, int key)
{
    for (int index = 0; index < tree.RootNodeCount(); ++index)
        if (const TTreeData *row = view.RowData(tree, *tree.RootChild(index)); row && row->Id == key)
            return tree.RootChild(index);
    return nullptr;
}

// Gives the keys of the visible rows from top to bottom, so a test can check filtering and sort
// order with one comparison.
std::vector<int> ShownKeys(const TAlarmStatusView &view, const TVirtualStringTree &tree)
{
    std::vector<int> keys;
    for (TVirtualNode *node : view.ShownRows(tree))
        keys.push_back(view.RowData(tree, *node)->Id);
    return keys;
}

// Turns a failing call into its message, so that it can be compared as text. A call that succeeds
// gives "no error", which makes an unexpected success fail the comparison readably.
std::string ErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

// ---- Active: the alarm manager on, alarms from the simulators ----

class AlarmStatusViewLive : public R3300HandlerCalls {
protected:
    static constexpr int AlarmSlot = simulatoralarm::AlarmSlot;

    // Runs once for this suite and once more for the guest suite that inherits it. The drop folder
    // has to exist before the server starts because its path is one of the server's settings, and
    // the alarm slot can be filled only once the world stands.
    static void SetUpTestSuite()
    {
        FDrop = std::make_unique<TTempFolder>();
        std::vector<TServerDaemon::TSetting> settings = simulatoralarm::AlarmManagerSettings();
        settings.push_back({"EMAIL", "EMAIL_DROPFOLDER", FDrop->Path().string()});
        R3300HandlerCalls::SetUpTestSuite(std::move(settings), [](TR3300HandlerWorld &) {
            StoredUser("Mailer", false, "ops@example.org", false, "+15550100");
        });
        simulatoralarm::FillAlarmSlot(World());
    }
    static void TearDownTestSuite()
    {
        // The server stops before the folder it writes to is deleted.
        R3300HandlerCalls::TearDownTestSuite();
        FDrop.reset();
    }

    // The alarm is raised for each test because the clear test ends with it lowered. The view
    // comes last, when the login and the alarm manager singleton it works with are already in
    // place.
    void SetUp() override
    {
        SetClientDialogs(FDialogs);
        // Starts the simulator's record of clears afresh, so that a test's check of the clears
        // sees its own and none from an earlier test.
        World().R3300Simulator().AlarmClears(true);
        simulatoralarm::RaiseAlarm(World());
        FClient = std::make_unique<TLoggedInClient>(World(), User());
        TClientAlarmManager::Singleton();
        FView = std::make_unique<TAlarmStatusView>();
        FView->resize(1400, 560);
    }
    // Undoes SetUp from the view down to the dialogs. The drop folder lives as long as the suite,
    // so its files are removed here; otherwise the next test would count this one's mails as its
    // own.
    void TearDown() override
    {
        FView.reset();
        TClientAlarmManager::CloseSingleton();
        FClient.reset();
        ClearClientDialogs();
        for (const auto &entry : fs::directory_iterator(FDrop->Path()))
            fs::remove_all(entry.path());
    }
    // Called from SetUp, when the object is fully constructed, so the override in the guest
    // fixture takes effect.
    virtual const TDaemonUser &User() const { return World().User(); }

    TAlarmStatusView &View() const { return *FView; }
    TLoggedInClient &Client() const { return *FClient; }

    // The row of the simulator's alarm once the server pushed it.
    TVirtualNode *SimulatorAlarm()
    {
        // Matches by the monitor and not by key, since the server assigns the key. The client
        // keeps running while this waits; if no row arrives within the limit the result is null,
        // which callers have to check before using it.
        TVirtualNode *found = nullptr;
        Client().RunUntil(
            [&] {
                for (TVirtualNode *node : View().ShownRows(View().Alarms()))
                    if (View().RowData(View().Alarms(), *node)->MonitorId == World().R3300())
                        found = node;
                return found != nullptr;
            },
            TR3300HandlerWorld::Limit);
        return found;
    }

    void Select(TVirtualNode *node)
    {
        // Selecting a row does not by itself guarantee that Clear and Notify are up to date at the
        // next line, so their state is recalculated here before a test reads it.
        View().Alarms().SetSelected(*node, true);
        UpdateSecureActions(View());
    }

    // A directory is listed in no fixed order, so callers must not take the first file for the
    // first message sent.
    std::vector<fs::path> DropFiles() const
    {
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(FDrop->Path()))
            files.push_back(entry.path());
        return files;
    }

    static inline std::unique_ptr<TTempFolder> FDrop;
    std::shared_ptr<TScriptedDialogs> FDialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TLoggedInClient> FClient;
    std::unique_ptr<TAlarmStatusView> FView;
};

TEST_F(AlarmStatusViewLive, TheSimulatorsAlarmBecomesARowAndTheServersCountsReachTheCounters)
{
    // Set up before the wait for the row, so that a count sent while the alarm is still on its way
    // is recorded too.
    TBusRecorder counts([](const std::string &name) { return name == "MLEVENT_ALARM_STATE_COUNTS"; });
    TVirtualNode *node = SimulatorAlarm();
    ASSERT_TRUE(node);
    const TTreeData &row = *View().RowData(View().Alarms(), *node);
    EXPECT_EQ(row.Sitename, "North");
    EXPECT_EQ(row.MonitorType, 1);
    // A search from the end that is limited to position 0 tests for a prefix: the string is fixed
    // here, while whatever follows it is left open.
    EXPECT_EQ(row.Location.rfind("String 1", 0), 0u) << row.Location;
    EXPECT_FALSE(row.Description.empty());
    EXPECT_EQ(View().CellText(View().Alarms(), *node, TAlarmStatusView::ColSystem), "North");
    EXPECT_EQ(View().CellText(View().Alarms(), *node, TAlarmStatusView::ColReceivedTime).toStdString(),
              TableDateTime(row.ReceivedTime));

    // The server counts every 8 s while its alarm manager runs.
    ASSERT_TRUE(Client().RunUntil([&] { return !counts.Messages().empty(); }, TR3300HandlerWorld::Limit));
    // The recorder keeps name and payload joined by a colon, so "MLEVENT_ALARM_STATE_COUNTS:3,1,0"
    // is cut down to "3,1,0".
    const std::string last = counts.Messages().back().substr(counts.Messages().back().find(':') + 1);
    TIntegerList numbers;
    numbers.SetCommaDelimited(last);
    ASSERT_EQ(numbers.Count(), 3) << last;
    // The labels are compared with the last message and not with fixed numbers, because other
    // alarms in the world are counted as well and can change the totals during the test.
    EXPECT_EQ(View().LabelCountActive->text(), QStringLiteral("Active: %1").arg(numbers.Get(0)));
    EXPECT_EQ(View().LabelCountWarning->text(), QStringLiteral("Warning: %1").arg(numbers.Get(1)));
    EXPECT_EQ(View().LabelCountPending->text(), QStringLiteral("Pending: %1").arg(numbers.Get(2)));
    EXPECT_GE(numbers.Get(0) + numbers.Get(1) + numbers.Get(2), 1) << "the simulator's alarm is counted";

    View().show();
    Select(node);
    QCoreApplication::processEvents();
    SaveWindowShot(View(), "alarm-view");
}

TEST_F(AlarmStatusViewLive, ACountsMessageOfThreeNumbersSetsTheCountersOthersChangeNothing)
{
    TCVLocalMessage::SendMessage("MLEVENT_ALARM_STATE_COUNTS", "3,1,0");
    EXPECT_EQ(View().LabelCountActive->text(), "Active: 3");
    EXPECT_EQ(View().LabelCountWarning->text(), "Warning: 1");
    EXPECT_EQ(View().LabelCountPending->text(), "Pending: 0");
    // Payloads with two, no and four numbers must be dropped whole. Taking over just the first two
    // of "7,8" would show "Active: 7" beside a stale pending count.
    for (const char *payload : {"7,8", "", "1,2,3,4"}) {
        SCOPED_TRACE(payload);
        TCVLocalMessage::SendMessage("MLEVENT_ALARM_STATE_COUNTS", payload);
        EXPECT_EQ(View().LabelCountActive->text(), "Active: 3");
        EXPECT_EQ(View().LabelCountWarning->text(), "Warning: 1");
        EXPECT_EQ(View().LabelCountPending->text(), "Pending: 0");
    }
}

TEST_F(AlarmStatusViewLive, TheSystemFilterAndDashboardSwitchHideRowsAndSortingFollowsTheHeader)
{
    const int north = World().R3300(), south = World().R3302();
    // The received times are deliberately out of key order: 880001 at .1, 880002 at .3 and 880003
    // at .2. Newest first therefore gives 2, 3, 1, which neither key order nor arrival order
    // would. The last element has source 3, the dashboard.
    Push({Element(0, 880001, north, false, 46000.1), Element(0, 880002, south, true, 46000.3),
          Element(0, 880003, north, false, 46000.2, 3)});
    // The simulators' alarms share the list and may arrive at any moment, so only keys from the
    // pushed range are compared. Their order on the screen is kept.
    auto injected = [&] {
        std::vector<int> keys;
        for (int key : ShownKeys(View(), View().Alarms()))
            if (key >= 880000 && key < 890000)
                keys.push_back(key);
        return keys;
    };
    // Received time, newest first, at the start.
    EXPECT_EQ(injected(), (std::vector<int>{880002, 880003, 880001}));
    // The list is already sorted by this column, so a click on its header turns the direction
    // round. A click on another column, as below, starts descending.
    View().AlarmsHeaderClick(TAlarmStatusView::ColReceivedTime);
    EXPECT_EQ(injected(), (std::vector<int>{880001, 880003, 880002}));
    EXPECT_EQ(View().AlarmStatusSortDirection(), Qt::AscendingOrder);
    View().AlarmsHeaderClick(TAlarmStatusView::ColSystem);
    EXPECT_EQ(View().AlarmStatusSortColumn(), TAlarmStatusView::ColSystem);
    const std::vector<int> bySystem = injected();
    // Only the first row is checked: the two North rows are equal in this column, so their order
    // among themselves is not part of the test.
    EXPECT_EQ(bySystem.front(), 880002) << "South before North, descending";

    View().FCBSites->SetCurrentPrimaryKey(south);
    EXPECT_EQ(injected(), std::vector<int>{880002});
    // Raised while another system is chosen: not shown until "All".
    Push({Element(0, 880004, north, false, 46000.4)});
    EXPECT_EQ(injected(), std::vector<int>{880002});
    // The row was created although the filter hides it. Without that, returning to all systems
    // would miss alarms raised while one system was chosen.
    EXPECT_NE(RowOf(View(), View().Alarms(), 880004), nullptr);
    View().FCBSites->SelectAllR3300s();
    EXPECT_EQ(injected().size(), 4u);

    View().cbShowDashboardAlarms->click();
    std::vector<int> shown = injected();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), 880003), shown.end()) << "the dashboard's alarm is hidden";
    EXPECT_EQ(shown.size(), 3u);
    View().cbShowDashboardAlarms->click();
    EXPECT_EQ(injected().size(), 4u);

    // Lowered and orphaned rows go.
    Push({Element(1, 880001, north), Element(2, 880002, south, true)});
    // Action 1 lowers the first alarm and action 2 orphans the second; both must take the row
    // away.
    EXPECT_EQ(RowOf(View(), View().Alarms(), 880001), nullptr);
    EXPECT_EQ(RowOf(View(), View().Alarms(), 880002), nullptr);
    Push({Element(1, 880003, north), Element(1, 880004, north)});
}

TEST_F(AlarmStatusViewLive, ClearOnlyForAnR3300AlarmReachesTheSimulatorAndTheRowLeavesWhenLowered)
{
    // Checked before any selection is made, since both actions need a selected alarm.
    EXPECT_FALSE(View().anClear->isEnabled()) << "nothing selected";
    EXPECT_FALSE(View().anNotify->isEnabled());
    Push({Element(0, 881001, World().R3302(), true)});
    Select(RowOf(View(), View().Alarms(), 881001));
    ASSERT_TRUE(View().SelectedEvent());
    // Clear depends on the kind of alarm: for an R3302 alarm it stays disabled even though this
    // user may clear, while Notify is open to both kinds.
    EXPECT_FALSE(View().anClear->isEnabled()) << "an R3302 alarm";
    EXPECT_TRUE(View().anNotify->isEnabled());
    Push({Element(1, 881001, World().R3302(), true)});

    TVirtualNode *node = SimulatorAlarm();
    ASSERT_TRUE(node);
    // The key is copied because the node disappears together with its row. The wait below looks
    // the row up by key and must not touch the old node.
    const int key = View().RowData(View().Alarms(), *node)->Id;
    Select(node);
    ASSERT_TRUE(View().SelectedEvent());
    EXPECT_EQ(View().SelectedEvent()->GetEventID(), key);
    EXPECT_TRUE(View().anClear->isEnabled());
    // The action only sends the request. The row goes later, after the simulator has got the
    // clear, the server has lowered the alarm and its push has come back, so the test has to keep
    // the client running.
    View().anClear->trigger();
    ASSERT_TRUE(Client().RunUntil([&] { return RowOf(View(), View().Alarms(), key) == nullptr; },
                                  TR3300HandlerWorld::Limit))
        << "the alarm manager lowers the cleared alarm";
    const auto clears = World().R3300Simulator().AlarmClears();
    ASSERT_FALSE(clears.empty());
    EXPECT_EQ(clears.back().Indexes(), std::vector<int>{AlarmSlot});
}

TEST_F(AlarmStatusViewLive, NotifyMailsAndTextsTheSelectedAlarmToAUser)
{
    TVirtualNode *node = SimulatorAlarm();
    ASSERT_TRUE(node);
    Select(node);
    ASSERT_TRUE(View().anNotify->isEnabled());
    std::vector<std::string> users;
    bool ran = false;
    // The dialog is modal and the trigger below does not return until it closes. The steps are
    // therefore queued first and run inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<TAlarmNotifyDialog *>(QApplication::activeModalWidget());
        // Without the dialog the steps are skipped and "ran" stays false, which the assertion
        // after the trigger reports.
        if (!dialog)
            return;
        ran = true;
        QTreeWidget &list = dialog->Users();
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            users.push_back(list.topLevelItem(i)->text(0).toStdString());
        dialog->EmailClick(); // nobody selected: nothing
        QTreeWidgetItem *mailer = nullptr, *worker = nullptr;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            const QString name = list.topLevelItem(i)->text(0);
            if (name.compare("Mailer", Qt::CaseInsensitive) == 0)
                mailer = list.topLevelItem(i);
            if (name.compare("Worker", Qt::CaseInsensitive) == 0)
                worker = list.topLevelItem(i);
        }
        // Closes the dialog when a user is missing, so the trigger returns and the test fails on
        // its message count instead of hanging.
        if (!mailer || !worker)
            return dialog->reject();
        EXPECT_EQ(mailer->text(3), "ops@example.org");
        EXPECT_EQ(mailer->text(2), "+15550100");
        mailer->setSelected(true);
        dialog->EmailClick();
        dialog->SMSClick();
        // The second user has neither an e-mail address nor a mobile number, so both buttons must
        // answer with a refusal and send nothing.
        worker->setSelected(true);
        mailer->setSelected(false);
        dialog->EmailClick();
        dialog->SMSClick();
        dialog->CloseButton().click();
    });
    View().anNotify->trigger();
    ASSERT_TRUE(ran);
    EXPECT_GE(users.size(), 4u);
    const std::vector<std::string> messages = FDialogs->Messages();
    // Two confirmations and two refusals. The e-mail click with nobody selected must add none; a
    // fifth message would show that it did something.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].rfind("Email sent to ", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].rfind("SMS sent to ", 0), 0u) << messages[1];
    EXPECT_EQ(messages[2], "Invalid email address, cannot send Email.");
    EXPECT_EQ(messages[3], "Invalid Mobile number, cannot send SMS.");

    // One drop file per sending, the e-mail's naming the address.
    const std::vector<fs::path> files = DropFiles();
    // Only the two successful sendings leave a file. Which of them is the e-mail is found by its
    // content, as the files come in no fixed order.
    ASSERT_EQ(files.size(), 2u);
    bool mailed = false;
    for (const fs::path &file : files) {
        EXPECT_EQ(file.filename().string().rfind("Notify", 0), 0u) << file;
        const std::string text = ReadWholeFile(file);
        mailed = mailed || text.find("To=ops@example.org") != std::string::npos;
        EXPECT_NE(text.find("Sitename=North\r\n"), std::string::npos) << text;
    }
    EXPECT_TRUE(mailed);
}

// The memo's lines.
std::vector<std::string> MemoLines(const QPlainTextEdit &memo)
{
    // Empty lines are skipped because the number of lines is compared with the number of cached
    // alarms, and a stray line end would count as one more.
    std::vector<std::string> lines;
    for (const QString &line : memo.toPlainText().split('\n', Qt::SkipEmptyParts))
        lines.push_back(line.toStdString());
    return lines;
}

bool Holds(const std::vector<std::string> &lines, const std::string &line)
{
    // Compares whole lines, so a key that is merely the beginning of another key, or a text with
    // something added to it, does not match.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The debug page, never a tab: each second its first memo lists the
// cache's alarms (key, location, alarm text and state), its second logs
// the rows added and removed as the messages come.
TEST_F(AlarmStatusViewLive, TheDebugPageListsTheCachedAlarmsEachSecondAndLogsTheRowsAddedAndRemoved)
{
    // The view is shown first because visibility means little before that: a page inside a hidden
    // window is invisible in any case.
    View().show();
    QCoreApplication::processEvents();
    EXPECT_EQ(View().PageControl->count(), 2);
    EXPECT_EQ(View().PageControl->indexOf(View().tsDebug), -1) << "never a tab";
    EXPECT_FALSE(View().tsDebug->isVisible());

    TVirtualNode *node = SimulatorAlarm();
    ASSERT_TRUE(node);
    // A reference into the row's data, good only while the row exists. This test never clears the
    // simulator's alarm, so it can still be used for the log check further down.
    const TTreeData &simulator = *View().RowData(View().Alarms(), *node);
    const std::string simulatorLine =
        std::to_string(simulator.Id) + ", " + simulator.Location + ", " + simulator.Description + "[A  ]";
    // Block 4 of string 1, a high block voltage while charging.
    const int north = World().R3300();
    json pending = Element(0, 883001, north);
    // Position 9 is the alarm's state, so this element is pending while the next one stays active.
    // The two lines expected below differ in key and state only.
    pending[9] = "P  ";
    Push({pending, Element(0, 883002, north)});
    const std::string pendingLine = "883001, String 1 Block 4, Monoblock Voltage High Charge[P  ]";
    const std::string activeLine = "883002, String 1 Block 4, Monoblock Voltage High Charge[A  ]";
    // One line per cached alarm, at the latest from the tick after a push.
    ASSERT_TRUE(Client().RunUntil(
        [&] {
            const auto lines = MemoLines(View().DebugEvents());
            // The count is compared as well as the lines, so an alarm listed twice or left out
            // fails the test even if the two pushed ones are present.
            return Holds(lines, pendingLine) && Holds(lines, activeLine) &&
                   lines.size() == std::size_t(TClientAlarmManager::Singleton().Count());
        },
        TR3300HandlerWorld::Limit))
        << View().DebugEvents().toPlainText().toStdString();
    EXPECT_TRUE(Holds(MemoLines(View().DebugEvents()), simulatorLine)) << simulatorLine;

    // Lowered and orphaned: gone from the next list, logged at once.
    Push({Element(1, 883001, north), Element(2, 883002, north)});
    // Read straight after the push without running the client: the log is written as the message
    // is handled, whereas the list of cached alarms waits for its next tick.
    const std::vector<std::string> log = MemoLines(View().DebugLines());
    EXPECT_TRUE(Holds(log, "Add event:" + std::to_string(simulator.Id)));
    const auto at = std::find(log.begin(), log.end(), "Add event:883001");
    ASSERT_NE(at, log.end()) << View().DebugLines().toPlainText().toStdString();
    // Everything from the first pushed key to the end of the log is compared, so the order is
    // fixed and no entry may be missing, doubled or mixed in between.
    EXPECT_EQ(std::vector<std::string>(at, log.end()),
              (std::vector<std::string>{"Add event:883001", "Add event:883002", "Remove event:883001",
                                        "Remove event:883002"}));
    ASSERT_TRUE(Client().RunUntil(
        [&] {
            const auto lines = MemoLines(View().DebugEvents());
            return !Holds(lines, pendingLine) && !Holds(lines, activeLine);
        },
        TR3300HandlerWorld::Limit));
    EXPECT_TRUE(Holds(MemoLines(View().DebugEvents()), simulatorLine)) << "the simulator's alarm stands";
}

// The darkest grey level among the cell's pixels.
int DarkestIn(const QImage &image, const QRect &cell)
{
    // Starts from white and keeps the smallest grey value, where 0 is black. The edges of the cell
    // are left out so that grid lines are not taken for text.
    int darkest = 255;
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST_F(AlarmStatusViewLive, APendingAlarmIsDrawnGreyAndTheSeverityCellInItsColour)
{
    // The two alarms differ only in key, state and received time, so a difference in the colour of
    // their text comes from the pending state.
    json pending = Element(0, 882001, World().R3300(), false, 46000.9);
    pending[9] = "P  ";
    Push({pending, Element(0, 882002, World().R3300(), false, 46000.8)});
    View().show();
    QCoreApplication::processEvents();
    TVirtualStringTree &list = View().Alarms();
    // Taken from the viewport because the cell rectangles below are in its coordinates; an image
    // of the whole widget would be shifted by the header.
    const QImage image = list.viewport()->grab().toImage();
    const auto cell = [&](int key, int column) {
        return list.visualRect(list.IndexOfNode(*RowOf(View(), list, key), column));
    };
    // The limits leave a gap between 60 and 100, so small differences in how a font is drawn do
    // not decide the result.
    EXPECT_GE(DarkestIn(image, cell(882001, TAlarmStatusView::ColDescription)), 100) << "grey text";
    EXPECT_LT(DarkestIn(image, cell(882002, TAlarmStatusView::ColDescription)), 60) << "black text";
    const QRect severity = cell(882002, TAlarmStatusView::ColSeverity);
    EXPECT_EQ(QColor(image.pixel(severity.center())), GetEventColor(2));
    // A pixel near the corner is checked besides the centre: the colour has to fill the cell and
    // not just mark its middle.
    EXPECT_EQ(QColor(image.pixel(severity.left() + 1, severity.top() + 1)), GetEventColor(2));
    Push({Element(1, 882001, World().R3300()), Element(1, 882002, World().R3300())});
}

class AlarmStatusViewGuest : public AlarmStatusViewLive {
protected:
    // SetUp logs in with this user, so the whole live setting is repeated with fewer rights and
    // nothing else changed.
    const TDaemonUser &User() const override { return World().Guest(); }
};

TEST_F(AlarmStatusViewGuest, SeesClearAndNotifyDisabledAndTheServerRefusesItsForcedCalls)
{
    TVirtualNode *node = SimulatorAlarm();
    ASSERT_TRUE(node);
    const int key = View().RowData(View().Alarms(), *node)->Id;
    Select(node);
    ASSERT_TRUE(View().SelectedEvent());
    EXPECT_FALSE(View().anClear->isEnabled());
    EXPECT_FALSE(View().anNotify->isEnabled());
    EXPECT_FALSE(View().bnClear->isEnabled());
    EXPECT_FALSE(View().bnNotify->isEnabled());

    // Goes past the disabled buttons and calls the server with the guest's login. The server has
    // to refuse by itself, since a disabled button only keeps the operator from asking.
    TCvServerModule calls = ServerCalls();
    EXPECT_EQ(ErrorOf([&] { calls.ClearEventV2(key); }), "Access denied: RPC_CLEARALARM_V2");
    EXPECT_EQ(ErrorOf([&] { calls.EmailEvent("ops@example.org", key); }), "Access denied: RPC_EMAILEVENT");
    EXPECT_EQ(ErrorOf([&] { calls.SMSEventViaEmail("+15550100", key); }), "Access denied: RPC_SMSEVENT");
    // The condition never holds, so this simply runs the client for three seconds. That gives a
    // clear that was let through time to reach the simulator before its absence is checked.
    Client().RunUntil([] { return false; }, std::chrono::seconds(3));
    EXPECT_NE(RowOf(View(), View().Alarms(), key), nullptr) << "the alarm stands";
    EXPECT_TRUE(World().R3300Simulator().AlarmClears().empty());
    EXPECT_TRUE(DropFiles().empty());
}

// ---- In the main window ----

class AlarmStatusViewInMainWindow : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        // The alarm is raised before any client exists, so the view has to receive one that
        // already stands at login as well as later changes.
        R3300HandlerCalls::SetUpTestSuite({{"AUTO CLEAR", "ENABLED", "Yes"}}, {});
        simulatoralarm::FillAlarmSlot(World());
        simulatoralarm::RaiseAlarm(World());
    }
};

TEST_F(AlarmStatusViewInMainWindow, IsMadeAfterTheLoginCollectsAlarmsHiddenAndShowsByItsCommand)
{
    // Declared before the client so that it is destroyed after it; the program needs its
    // installation until it has ended.
    const TClientInstallation installation(World(), {});
    TMainWindowClient client;
    TMainForm &window = client.Window();
    ASSERT_TRUE(client.RunUntil([&] { return window.LoggedOn(); }));
    auto *view = dynamic_cast<TAlarmStatusView *>(window.View(TViewSlot::FAlarmStatusView));
    ASSERT_NE(view, nullptr) << "made after the login";
    EXPECT_FALSE(view->isVisible());
    // The view is still hidden here. It must collect alarms from the login on, or the operator
    // would open an empty list and wait for the next push.
    ASSERT_TRUE(client.RunUntil(
        [&] {
            for (TVirtualNode *node : view->ShownRows(view->Alarms()))
                if (view->RowData(view->Alarms(), *node)->MonitorId == World().R3300())
                    return true;
            return false;
        },
        TR3300HandlerWorld::Limit))
        << "the pushed alarm reached the hidden view";
    window.Command("anAlarmStatusView").trigger();
    EXPECT_EQ(window.ActiveForm(), view);
    EXPECT_TRUE(view->isVisible());
    window.resize(1500, 700);
    client.RunFor(std::chrono::milliseconds(300));
    SaveWindowShot(window, "alarm-view-main-window");
    // Leaving by the program's own command, with the view made and filled, checks that shutting
    // down with it works too.
    window.ExitCommand().trigger();
    client.RunFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(client.Ended());
}

// ---- History: stored events, the alarm manager off ----

struct THistoryKeys {
    // Filled once while the world is seeded and only read afterwards. The tests compare search
    // results with these keys.
    int Depot = 0, Lithium = 0;
    std::vector<int> Bulk;   // North's, all alike
    int DepotCritical = 0;   // type 9, severity 1, string 2, block 4
    int DepotInfo = 0;       // type 4, severity 3, string 1
    int DepotCharging = 0;   // type 6, string state 3, reading state 1
    int DepotOld = 0;        // ten days ago
    std::vector<int> Lithiums;
};

class AlarmStatusViewHistory : public R3300HandlerCalls {
protected:
    // Twelve batches of the loader's 100 events, enough for a test to catch it in the middle of
    // its work and to cancel it there.
    static constexpr int BulkCount = 1200;

    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &world) {
            TReportDatabase db(world.Database());
            // Taken once, so that all seeded times keep their distance to one another. The search
            // covers the past 7 days, and each event's age decides whether it can be found.
            const TDateTime now = LocalDateTimeFromSystem(std::chrono::system_clock::now());
            std::vector<TReportEventSeed> bulk;
            // One second apart, from half a day ago back through another 20 minutes: all are
            // inside the search period, and no two share a received time that would leave the sort
            // order open.
            for (int i = 0; i < BulkCount; ++i)
                bulk.push_back({.EventTime = now - 0.5 - i * OneSecond, .EventTypeID = 1, .Severity = 2,
                                .StringNumber = 1, .MonoblockNumber = 1, .VeltoAlarmTypeId = 6});
            db.AddEvents(world.R3300(), bulk);
            // The comma in the name is intended: the saved file must keep it as one field.
            FKeys.Depot = db.AddR3300Site("Depot, East");
            // The strings get names of their own, so a location such as "Feed 2 Block 4" shows
            // that the name was looked up and not made from the number.
            db.AddStrings(FKeys.Depot, {{1, "Feed 1", 4}, {2, "Feed 2", 4}});
            db.SetConnectionStrings(FKeys.Depot);
            FKeys.DepotCritical = db.AddEvent(FKeys.Depot, {.EventTime = now - 1.0, .EventTypeID = 17, .Severity = 1,
                                                            .StringNumber = 2, .MonoblockNumber = 4,
                                                            .VeltoAlarmTypeId = 9});
            FKeys.DepotInfo = db.AddEvent(FKeys.Depot, {.EventTime = now - 1.5, .EventTypeID = 6, .Severity = 3,
                                                        .StringNumber = 1, .VeltoAlarmTypeId = 4});
            // Stored through a callback that sets each field, so it can carry a string state and a
            // reading state, which the filters for those states need.
            FKeys.DepotCharging = StoredEvent(FKeys.Depot, "A  ", now - 2.0, [](TCvEvent &event) {
                event.SetLocalTime(event.GetEventTime());
                event.SetMonitorTime(event.GetEventTime());
                event.SetMonitorType(1);
                event.SetEventTypeID(1);
                event.SetSeverity(2);
                event.SetVeltoAlarmTypeId(6);
                event.SetStringNumber(1);
                event.SetMonoblockNumber(2);
                event.SetStringState(3);
                event.SetReadingState(1);
            });
            // Older than the search period, so it must never turn up. Its type is 6, so a search
            // that ignored the period would find it beside the charging event.
            FKeys.DepotOld = db.AddEvent(FKeys.Depot, {.EventTime = now - 10.0, .EventTypeID = 1, .Severity = 1,
                                                       .VeltoAlarmTypeId = 6});
            FKeys.Lithium = db.AddLithiumSite("Cells");
            for (int i = 0; i < 2; ++i)
                FKeys.Lithiums.push_back(StoredEvent(FKeys.Lithium, "A  ", now - 3.0 - i * OneSecond,
                                                     [](TCvEvent &event) {
                                                         event.SetLocalTime(event.GetEventTime());
                                                         event.SetMonitorTime(event.GetEventTime());
                                                         event.SetMonitorType(2);
                                                         event.SetEventTypeID(1);
                                                         event.SetVeltoAlarmTypeId(6);
                                                         event.SetStringNumber(1);
                                                         event.SetMonoblockNumber(2);
                                                         // Real limits are stored although the list must not
                                                         // show them for a lithium system. An empty limits
                                                         // column then cannot come from missing data.
                                                         event.SetReadingLimitLow(11);
                                                         event.SetReadingLimitHigh(14);
                                                     }));
        });
    }

    void SetUp() override
    {
        SetClientDialogs(FDialogs);
        // Runs on the fixture's fake clock and logs in as the administrator.
        FClient = std::make_unique<TLoggedInClient>(World(), World().Admin(), &FClock);
        TClientAlarmManager::Singleton();
        FView = std::make_unique<TAlarmStatusView>();
        FView->resize(1400, 700);
        // The first tick, shortly after creation.
        FClient->RunUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    void TearDown() override
    {
        FView.reset();
        TClientAlarmManager::CloseSingleton();
        FClient.reset();
        ClearClientDialogs();
    }

    TAlarmStatusView &View() const { return *FView; }

    // Chooses by the number stored with the entry, not by its text or place. A failed assertion
    // leaves only this helper, so the calling test goes on with the filter unchanged.
    void Choose(QComboBox &box, int number)
    {
        const int index = box.findData(number);
        ASSERT_GE(index, 0) << box.objectName().toStdString() << " has no " << number;
        box.setCurrentIndex(index);
    }
    // Searches and waits until the rows are in.
    std::set<int> Search()
    {
        // The query only starts here; the rows follow while the client runs. Keys are read after
        // updating has ended, and come back as a set because the filter tests do not care about
        // order.
        View().RunQuery();
        EXPECT_TRUE(FClient->RunUntil([&] { return !View().HistoryIsUpdating(); }, TR3300HandlerWorld::Limit));
        const std::vector<int> keys = ShownKeys(View(), View().History());
        return {keys.begin(), keys.end()};
    }

    static inline THistoryKeys FKeys;
    TFakeClock FClock{std::chrono::system_clock::now()};
    std::shared_ptr<TScriptedDialogs> FDialogs = std::make_shared<TScriptedDialogs>();
    std::unique_ptr<TLoggedInClient> FClient;
    std::unique_ptr<TAlarmStatusView> FView;
};

TEST_F(AlarmStatusViewHistory, EachFilterNarrowsTheSearch)
{
    EXPECT_TRUE(View().rowStringNumber->isHidden()) << "all systems";
    // A string number means something only within one system, so its row stays hidden until a
    // system is chosen, even for an alarm type that has strings.
    Choose(*View().cbAlarmType, 9);
    EXPECT_TRUE(View().rowStringNumber->isHidden()) << "all systems, whatever the type";
    EXPECT_FALSE(View().rowReadingState->isHidden());
    Choose(*View().cbAlarmType, 20);
    EXPECT_TRUE(View().rowReadingState->isHidden());
    EXPECT_TRUE(View().rowStringState->isHidden());
    EXPECT_EQ(View().FilterHeight(), 102 + 24) << "the severity row alone";
    Choose(*View().cbAlarmType, TEventsQuery::Any);

    View().FSiteCombo->SetCurrentPrimaryKey(FKeys.Depot);
    const std::set<int> depot = Search();
    // The old event is missing by its age, and no event of another system is mixed in.
    EXPECT_EQ(depot, (std::set<int>{FKeys.DepotCritical, FKeys.DepotInfo, FKeys.DepotCharging}))
        << "the one ten days old is outside the past 7 days";

    Choose(*View().cbSeverity, 1);
    EXPECT_EQ(Search(), std::set<int>{FKeys.DepotCritical});
    // The search before this one found exactly one event, so the first node is that event.
    const TTreeData &critical = *View().RowData(View().History(), *View().History().RootChild(0));
    EXPECT_EQ(critical.Location, "Feed 2 Block 4") << "the string's name from the controller cache";
    EXPECT_EQ(critical.Sitename, "Depot, East");
    Choose(*View().cbSeverity, 3);
    EXPECT_EQ(Search(), std::set<int>{FKeys.DepotInfo});

    Choose(*View().cbAlarmType, 6);
    EXPECT_FALSE(View().rowStringState->isHidden());
    EXPECT_FALSE(View().rowStringNumber->isHidden());
    // Choosing a type has to reset the severity. If 3 stayed chosen, the charging event with
    // severity 2 would be missing from the next search.
    EXPECT_EQ(View().cbSeverity->currentIndex(), 0) << "reset by the type";
    Choose(*View().cbStringState, 3);
    EXPECT_EQ(Search(), std::set<int>{FKeys.DepotCharging});
    Choose(*View().cbStringState, TEventsQuery::Any);
    Choose(*View().cbReadingState, 2);
    // The only type 6 event in the period has reading state 1, so asking for 2 finds nothing;
    // asking for 1 brings it back.
    EXPECT_TRUE(Search().empty());
    Choose(*View().cbReadingState, 1);
    EXPECT_EQ(Search(), std::set<int>{FKeys.DepotCharging});

    Choose(*View().cbAlarmType, 9);
    ASSERT_EQ(View().cbStringNumber->count(), 3) << "All and the system's two strings";
    Choose(*View().cbStringNumber, 2);
    // The block filter appears only after a string is chosen, since the choice of blocks belongs
    // to that string.
    EXPECT_FALSE(View().rowMBNumber->isHidden());
    EXPECT_GE(View().cbMBNumber->count(), 2);
    EXPECT_EQ(Search(), std::set<int>{FKeys.DepotCritical});
    Choose(*View().cbStringNumber, 1);
    // The type 9 event lies on string 2, so string 1 leaves nothing although type and system still
    // match.
    EXPECT_TRUE(Search().empty());

    // A lithium system's rows show no limits.
    Choose(*View().cbAlarmType, TEventsQuery::Any);
    View().FSiteCombo->SetCurrentPrimaryKey(FKeys.Lithium);
    EXPECT_EQ(Search(), (std::set<int>(FKeys.Lithiums.begin(), FKeys.Lithiums.end())));
    for (TVirtualNode *node : View().ShownRows(View().History())) {
        const TTreeData &row = *View().RowData(View().History(), *node);
        // The limit itself is still in the row, as the next check shows; only its text is left
        // empty.
        EXPECT_EQ(row.Value, "");
        EXPECT_EQ(row.Range1, 11);
        EXPECT_EQ(row.Location, "String 1 Cell 2");
    }
}

TEST_F(AlarmStatusViewHistory, TheLoaderFillsTheListInWholeBatchesBehindTheProgressStrip)
{
    View().FSiteCombo->SetCurrentPrimaryKey(World().R3300());
    std::set<int> counts;
    View().RunQuery();
    EXPECT_TRUE(View().HistoryIsUpdating());
    // The total is known before the events are in: the query first gets the keys and then loads
    // the events behind them.
    EXPECT_EQ(View().Query().GetTotalNoEvents(), BulkCount);
    bool stripShown = false;
    int maximum = 0;
    ASSERT_TRUE(FClient->RunUntil(
        [&] {
            // The wait condition also takes samples: at each pass it notes how many events are
            // loaded and whether the progress strip is up. Looking only at the end would miss
            // both.
            counts.insert(View().Query().GetLoadedNoEvents());
            stripShown = stripShown || !View().pnQueryProgress->isHidden();
            maximum = std::max(maximum, View().pbQuery->maximum());
            // No row is ever made of a half-filled event.
            for (TVirtualNode *node : View().ShownRows(View().History()))
                if (View().RowData(View().History(), *node)->Sitename != "North")
                    return true;
            return !View().HistoryIsUpdating();
        },
        TR3300HandlerWorld::Limit));
    // A count such as 137 would mean that a batch became visible half filled. Zero passes as a
    // multiple of 100, and the total is allowed for a last batch of another size.
    for (int count : counts)
        EXPECT_TRUE(count % 100 == 0 || count == BulkCount) << count;
    // More than two different counts, for instance 0, 100 and 200, show that the events came in
    // steps and not in one go.
    EXPECT_GT(counts.size(), 2u) << "loaded in steps";
    EXPECT_TRUE(stripShown);
    EXPECT_EQ(maximum, BulkCount);
    EXPECT_EQ(View().pbQuery->value(), BulkCount);
    EXPECT_TRUE(View().pnQueryProgress->isHidden());
    EXPECT_EQ(View().History().RootNodeCount(), BulkCount);
    EXPECT_EQ(View().EventsLoadedCounter(), BulkCount);
    for (TVirtualNode *node : View().ShownRows(View().History())) {
        const TTreeData &row = *View().RowData(View().History(), *node);
        ASSERT_EQ(row.Sitename, "North");
        ASSERT_EQ(row.Description, "Monoblock Voltage");
    }
    // Received time, newest first.
    const auto rows = View().ShownRows(View().History());
    EXPECT_GE(View().RowData(View().History(), *rows.front())->ReceivedTime,
              View().RowData(View().History(), *rows.back())->ReceivedTime);
    // The list starts with the newest on top, so one click on the same column must turn it to
    // oldest first.
    View().HistoryHeaderClick(TAlarmStatusView::ColReceivedTime);
    EXPECT_LE(View().RowData(View().History(), *View().ShownRows(View().History()).front())->ReceivedTime,
              View().RowData(View().History(), *View().ShownRows(View().History()).back())->ReceivedTime);
}

TEST_F(AlarmStatusViewHistory, CancelStopsTheLoaderAndASecondSearchWhileLoadingRefillsWithoutACall)
{
    View().FSiteCombo->SetCurrentPrimaryKey(World().R3300());
    View().RunQuery();
    ASSERT_TRUE(FClient->RunUntil([&] { return View().Query().GetLoadedNoEvents() > 0; }));
    ASSERT_TRUE(View().Query().GetEventsLoading());
    // A second search while loading: the list clears and refills from what
    // is loaded; the query keeps its keys and its events.
    const TIntegerList &keys = View().Query().Keys();
    // Copied as a number, because the reference above follows the query's own list and would show
    // a new key if the list were replaced.
    const int firstKey = keys.Get(0);
    const int loaded = View().Query().GetLoadedNoEvents();
    // Another system is chosen on purpose. If the second search asked the server, the total would
    // fall from 1200 to the three events of this system.
    View().FSiteCombo->SetCurrentPrimaryKey(FKeys.Depot);
    View().RunQuery();
    // The list is emptied at once while the loaded events stay in the query, and the wait below
    // sees it fill again from them.
    EXPECT_EQ(View().History().RootNodeCount(), 0);
    EXPECT_EQ(View().EventsLoadedCounter(), 0);
    EXPECT_EQ(View().Query().GetTotalNoEvents(), BulkCount) << "no new server call";
    EXPECT_EQ(View().Query().Keys().Get(0), firstKey);
    EXPECT_GE(View().Query().GetLoadedNoEvents(), loaded);
    ASSERT_TRUE(FClient->RunUntil([&] { return View().History().RootNodeCount() > 0; }));

    View().anCancelQuery->trigger();
    EXPECT_FALSE(View().Query().GetEventsLoading());
    // Read after the cancel. Events loaded so far still have to become rows, so the view goes on
    // updating for a while and must stop at exactly this number.
    const int kept = View().Query().GetLoadedNoEvents();
    EXPECT_LT(kept, BulkCount);
    ASSERT_TRUE(FClient->RunUntil([&] { return !View().HistoryIsUpdating(); }));
    EXPECT_EQ(View().Query().GetLoadedNoEvents(), kept) << "nothing more arrives";
    EXPECT_EQ(View().History().RootNodeCount(), kept);
    EXPECT_TRUE(View().pnQueryProgress->isHidden());

    // The next search asks again, now for Depot.
    EXPECT_EQ(Search().size(), 3u);
}

TEST_F(AlarmStatusViewHistory, SaveToFileWritesTheShownColumnsQuotingFieldsThatNeedIt)
{
    TTempFolder folder;
    View().FSiteCombo->SetCurrentPrimaryKey(FKeys.Lithium);
    ASSERT_EQ(Search().size(), 2u);
    // The answer is queued before the action runs, as the file dialog asks for it during the
    // trigger. The name has no extension, and the file is expected with ".csv" added.
    FDialogs->AnswerFile(folder.File("two"));
    View().anSave->trigger();
    const std::string two = ReadWholeFile(folder / "two.csv");
    std::vector<std::string> lines;
    // Splits at the line ends and insists that the last line has one too; a file that stops
    // without it fails here.
    for (std::size_t start = 0; start < two.size();) {
        const std::size_t end = two.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(two.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Received Time,Monitor Time,System,Location,Description");
    for (const std::string &line : lines) {
        // Four commas mean five columns, and no line may end with one. Counting works because no
        // field of this system contains a comma itself.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
        EXPECT_NE(line.back(), ',');
    }
    const TTreeData &first = *View().RowData(View().History(), *View().History().RootChild(0));
    EXPECT_EQ(lines[1], TableDateTime(first.ReceivedTime) + "," + TableDateTime(first.MonitorTime) +
                            ",Cells,String 1 Cell 2," + first.Description);
    const std::vector<TScriptedDialogs::TShown> shown = FDialogs->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, TScriptedDialogs::TKind::SaveFile);

    // A site name with a comma stays one field; the hidden monitor time is
    // still written.
    View().cbMonitorTimeHistory->click();
    // Hiding a column changes the list only: the file is expected to keep the monitor time.
    EXPECT_TRUE(View().History().isColumnHidden(TAlarmStatusView::ColMonitorTime));
    View().FSiteCombo->SetCurrentPrimaryKey(FKeys.Depot);
    ASSERT_EQ(Search().size(), 3u);
    FDialogs->AnswerFile(folder.File("depot.csv"));
    View().anSave->trigger();
    const std::string depot = ReadWholeFile(folder / "depot.csv");
    // One header line and three events. A line break inside a field would raise this number.
    EXPECT_EQ(SubstringCount(depot, "\r\n"), 4u);
    EXPECT_EQ(SubstringCount(depot, ",\"Depot, East\","), 3u) << depot;

    // The folder does not exist, so the file cannot be created and the operator has to be told.
    // The count below also proves that the two good saves were silent.
    FDialogs->AnswerFile(folder.File("missing/folder/x.csv"));
    View().anSave->trigger();
    const std::vector<std::string> messages = FDialogs->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Unable to save file.\r\n", 0), 0u) << messages[0];

    View().show();
    QCoreApplication::processEvents();
    View().PageControl->setCurrentWidget(View().tsHistory);
    QCoreApplication::processEvents();
    SaveWindowShot(View(), "alarm-view-history");
}

} // namespace
