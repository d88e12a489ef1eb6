/*
 * Runs the alarm manager's polling and websocket threads against a simulated controller, a test
 * database and a fake clock, and checks the stored events, status texts and pushed documents. A
 * test sets the controller's alarm list or builds a batch, starts the manager, moves the clock or
 * fills the queue, and waits on the threads' counters. Both ways in, a report is a complete list:
 * alarms new to the cache become active events, and cached ones it lacks go to history. The cache
 * comparison is also tested alone, without threads.
 */
#include "server/alarms/uCvAlarmMgrMonitorThreadLithium.h"
#include "server/alarms/uCvAlarmMgrMonitorThreadR3302.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uSiteStatus.h"
#include "server/alarms/uAlarmDocument.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/alarms/uCvAlarmMgrFactories.h"
#include "server/controllers/tests/R3302ControllerFixture.h"
#include "server/controllers/r3302/uR3302AlarmsQueue.h"
#include "server/engine/tests/EngineOperations.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uStatusCache.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Ten minutes past the next full hour, so 14:20 gives 15:10. The clock thus starts ahead of real
// time and has 50 minutes before it crosses an hour.
const system_clock::time_point Began = ceil<hours>(system_clock::now()) + 10min;

// Scope items of the controller's device inputs: string 1, and block 3 of it.
constexpr int StringShid = 20;
constexpr int BlockShid = 12;
// Definitions: a block alarm and warning (string groups), a controller
// alarm and warning (system group), disk and CPU health, string charge.
constexpr int BlockAlarm = 12;
constexpr int BlockWarning = 13;
constexpr int SystemAlarm = 78;
constexpr int SystemWarning = 79;
constexpr int DiskHealth = 102;
constexpr int StringCharge = 3;

// Marks a reading the controller did not give. Number sends it as the text "nan", while Batch sets
// it on the detail as it is.
constexpr int NoValue = -1000000;

// The defaults make a complete block alarm, so the braces matter: SetAlarms({{}}) lists one
// default alarm, SetAlarms({}) lists none.
struct TAlarm {
    int Definition = BlockAlarm;
    int Shid = BlockShid;
    // Seconds since the Unix epoch. The start time is part of an alarm's identity, so tests shift
    // it to get a different alarm of the same definition and item.
    long long Time = 1700000000;
    double Min = NoValue;
    double Max = NoValue;
};

nlohmann::json Number(double value)
{
    // Readings travel as text with six decimals: 10.21 is sent as "10.210000". The exact
    // comparison works because NoValue is a whole number that a double holds exactly.
    return value == NoValue ? nlohmann::json("nan") : nlohmann::json(std::to_string(value));
}

// The controller's alarm list as its HTTPS endpoint answers it.
nlohmann::json AlarmList(const std::vector<TAlarm> &alarms)
{
    // Starting from array() keeps a list without alarms as []; a default-constructed json would be
    // sent as null.
    nlohmann::json list = nlohmann::json::array();
    for (const TAlarm &alarm : alarms)
        list.push_back({{"alarm_definition_id", alarm.Definition},
                        {"scope_hierarchy_id", alarm.Shid},
                        {"timestamp", alarm.Time},
                        {"timestamp_local", alarm.Time + 3600},
                        {"min", Number(alarm.Min)},
                        {"max", Number(alarm.Max)},
                        {"range_v1", "10.50"},
                        {"range_v2", "14.40"}});
    return {{"active_alarms", list}, {"trp_status", nlohmann::json::array()}};
}

// The same alarms as the websocket hands them over.
TR3302AlarmBatch Batch(int r3302Id, const std::vector<TAlarm> &alarms)
{
    // The controller's id stands on the batch as well as on its details, so a batch without
    // details still tells whose alarms have ended.
    TR3302AlarmBatch batch;
    batch.R3302ID = r3302Id;
    for (const TAlarm &alarm : alarms) {
        TR3302EventDetail &detail = *batch.Details->Add();
        detail.SetR3302ID(r3302Id);
        detail.SetAlarmDefinitionId(alarm.Definition);
        detail.SetScopeHierarchyId(alarm.Shid);
        detail.SetTimestamp(UTCDateTimeFromSystem(system_clock::from_time_t(alarm.Time)));
        detail.SetLocalTimestamp(UTCDateTimeFromSystem(system_clock::from_time_t(alarm.Time + 3600)));
        detail.SetReceivedTimestamp(Now());
        detail.SetRange1(10.5);
        detail.SetRange2(14.4);
        detail.SetMinValue(alarm.Min);
        detail.SetMaxValue(alarm.Max);
        detail.EndUpdate();
    }
    return batch;
}

// A simulated R3302 with two device inputs, the device-input store, the
// alarm manager with its real workers, the bus, the log and a clock that
// stands still until a test moves it.
class R3302AlarmThreads : public R3302Controller {
protected:
    R3302AlarmThreads() : R3302Controller("Alarms")
    {
        // The services get the fixture's own connection parameters, so the threads and the test's
        // direct reads and writes meet in the same database.
        const TFbConnectionParams &params = FDatabase.Database().Params();
        FServices.Database().Init(params.Database, params.User, params.Password);
        AddInput(StringShid, 0, "String 1");
        AddInput(BlockShid, 3, "Block 3");
        FParameters.AutoClear.JobThreadSleep = 5;
        FParameters.Communications.AlarmWebsocketAllowed = true;
        FParameters.R3302Alarms.R3302AlarmsCheckVersionPollingInterval = 0;
        // Gives the simulator an answer for the alarm list before a thread can ask for it.
        SetAlarms({});
    }
    // The body of a destructor runs before the members are destroyed, so the manager closes while
    // the queue, parameters and clock still exist.
    ~R3302AlarmThreads() override { FServices.CloseAlarms(); }

    // Monoblock 0 makes a string-level input of device level 1, another number a block of level 2.
    // An alarm's scope item is resolved through these rows: item 12 leads to string 1, block 3.
    void AddInput(int shid, int monoblock, const std::string &name)
    {
        Stored<TDeviceInput>([&](TDeviceInput &input) {
            input.SetR3300ID(FR3302);
            input.SetDeviceType("1");
            input.SetMBStringNum(1);
            input.SetMBNum(monoblock);
            input.SetDeviceLevel(monoblock == 0 ? 1 : 2);
            input.SetScopeHierarchyId(shid);
            input.SetDeviceName(name);
        });
    }

    void SetAlarms(const std::vector<TAlarm> &alarms)
    {
        FSimulator.SetReply("GET", R3302SimPath::Alarms, AlarmList(alarms));
    }

    // The controller as the registry sees it.
    void Controller(const std::function<void(TCvR3300 &)> &change)
    {
        // The row is changed before the announcement, so a listener that reads it on the event
        // finds the new values.
        Change<TCvR3300>(FR3302, change);
        Announce("IMLEVENT_R3300UPDATED", FR3302);
    }
    void Enable(bool enabled)
    {
        Change<TConnectionInfo>(FLink, [&](TConnectionInfo &info) { info.SetEnabled(enabled); });
        Announce("IMLEVENT_CIUPDATED", FLink);
    }

    // The manager with the R3302 threads (the websocket thread over the
    // test's queue) and one worker.
    TCvAlarmMgr &Manager()
    {
        // Tests that call this again after CloseAlarms get a manager with fresh threads and caches
        // over the same database, which is how a restart is played.
        TCvAlarmMgrOptions options = AlarmMgrOptions(FParameters, &FQueue);
        options.Factories.R3300 = nullptr;
        FServices.ConfigureAlarms(std::move(options));
        TCvAlarmMgr &manager = FServices.Alarms();
        manager.StartWorkerThreads(1);
        return manager;
    }
    TCvAlarmMgrMonitorThreadR3302 &Polling()
    {
        // Needs a manager started by Manager(). The cast to a reference throws std::bad_cast if
        // the monitor runs another kind of thread, instead of yielding null.
        return dynamic_cast<TCvAlarmMgrMonitorThreadR3302 &>(*FServices.Alarms().Monitor().R3302Thread());
    }
    TCvAlarmMgrMonitorThreadLithium &Lithium()
    {
        return dynamic_cast<TCvAlarmMgrMonitorThreadLithium &>(*FServices.Alarms().Monitor().LithiumThread());
    }
    // Two by default, because the step under way when the counter is read may have begun before
    // the test's change; the second one surely ran wholly after it. Steps(1) waits just for the
    // next step to end.
    void Steps(int count = 2)
    {
        // A step without a polled controller lasts 4 s.
        const int target = Polling().Steps() + count;
        // Two steps without a polled controller take about 8 s, against a limit of 20 s. A failed
        // ASSERT here leaves this helper alone; the calling test goes on.
        ASSERT_TRUE(WaitFor([&] { return Polling().Steps() >= target; }, seconds(5 * count + 10)));
    }
    // The counterpart of Steps for the websocket thread, with the same reason for two passes.
    void Passes(int count = 2)
    {
        const int target = Lithium().Passes() + count;
        ASSERT_TRUE(WaitFor([&] { return Lithium().Passes() >= target; }));
    }

    // Moves the clock past the gap between alarm jobs until the polling
    // thread has queued one, then waits until it has processed the answer.
    // The clock stays put once the job is queued: a second job while the
    // first is out would make their answers one report, each alarm twice.
    void NextAnswer()
    {
        // Both counters are read before the clock moves, so a request or answer of an earlier
        // round is not taken for this one's.
        const int asked = Polling().Requests();
        const int answered = Polling().Answers();
        ASSERT_TRUE(WaitFor(
            [&] {
                FClock.Advance(5s);
                // A whole step after the move; a controller's first visit
                // only notes the time, so a second move may be needed.
                const int target = Polling().Steps() + 2;
                return WaitFor([&] { return Polling().Steps() >= target; }, 20s) && Polling().Requests() > asked;
            },
            60s));
        // A request is counted before its answer has been worked through, so the job being queued
        // is not enough; what follows in the test reads the stored result.
        ASSERT_TRUE(WaitFor([&] { return Polling().Answers() > answered; }, 30s));
    }
    // Hands the batch to the websocket thread and waits until it is taken
    // and processed.
    void Push(TR3302AlarmBatch batch)
    {
        FQueue.Add(std::move(batch));
        // An empty queue shows that the batch was taken, not that it was processed. The two
        // further passes make sure of that.
        ASSERT_TRUE(WaitFor([&] { return FQueue.Count() == 0; }));
        Passes();
    }

    // A stored active alarm of the controller.
    static int StoredAlarm(int r3302Id, int minute = 0)
    {
        // Written straight to the database, past the threads and their caches. The minute sets the
        // start time, so calls with different minutes give different alarms.
        return Stored<TCvEvR3302>([&](TCvEvR3302 &event) {
            event.SetR3300ID(r3302Id);
            event.SetMonitorType(2);
            event.SetEventTypeID(1013);
            event.SetAlarmDefinitionId(BlockAlarm);
            event.SetScopeHierarchyId(BlockShid);
            event.SetEventTime(EncodeDateTime(2024, 3, 1, 8, minute, 0, 0));
            event.AppendState("A  ", EncodeDateTime(2024, 3, 1, 8, minute, 0, 0));
        });
    }

    // The requests for the list of triggered logs: a string download.
    std::size_t DownloadRequests()
    {
        std::size_t count = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const TR3302SimRequest &request : FSimulator.Requests())
            count += request.Target.find("measurement-logs/triggered/list") != std::string::npos;
        return count;
    }

    // Reads from the database, not from a thread's cache. Modes are three characters wide: "A  "
    // finds active events, "H  " history, "ALL" both. A negative id stands for the fixture's own
    // controller.
    std::unique_ptr<TCvEvents> Events(const std::string &mode, int r3302Id = -1)
    {
        TIntegerList keys;
        FEngine.Events().GetEventKeysForEventState(r3302Id < 0 ? FR3302 : r3302Id, -2, keys, 2, mode);
        auto events = std::make_unique<TCvEvents>();
        FEngine.Events().GetEventsByID(keys, *events, false);
        return events;
    }
    int Active() { return Events("A  ")->Count(); }

    // The tests use three places: string 0 with type 3 is the system text, string 1 with type 2
    // that string's text, and string 0 with type 4 the maintenance text. "Unknown" means that the
    // cache has no such entry.
    std::string Status(int stringNumber, int type)
    {
        const std::unique_ptr<TSiteStatus> entry = TSiteStatus::Create();
        return FServices.StatusCache().GetItem(FR3302, stringNumber, type, entry.get()) ? entry->GetStatus()
                                                                                        : "Unknown";
    }

    // Each pushed alarm document's elements.
    std::vector<nlohmann::json> Documents() const
    {
        // The colon belongs to the prefix, so a message whose name merely begins the same way is
        // not parsed as a document.
        const std::string prefix = std::string(PushClientInitMessage) + ":";
        std::vector<nlohmann::json> documents;
        for (const std::string &message : FBus.Messages())
            if (message.starts_with(prefix))
                documents.push_back(nlohmann::json::parse(message.substr(prefix.size())).at("alarms"));
        return documents;
    }
    std::vector<std::string> Published(const std::string &name) const
    {
        std::vector<std::string> data;
        for (const std::string &message : FBus.Messages())
            if (message.starts_with(name + ":"))
                data.push_back(message.substr(name.size() + 1));
        return data;
    }

    TFakeClock FClock{Began};
    TLogCapture FLog;
    TServerParameters FParameters;
    TR3302AlarmsQueue FQueue; // outlives the manager, which the destructor closes first
    TGlobalDataCache FDataCache;
    // Built from the data cache, so it has to stay declared after it; members are constructed in
    // the order of declaration.
    TVeltoServerEngine FEngine{FDataCache, FServices};
    TBusRecorder FBus;
};

// ---- The cache ----

// Details of controller 1 (2 where given) by definition and start minute.
void Fill(TR3302EventDetails &details, const std::vector<std::array<int, 3>> &alarms)
{
    // The three numbers are controller, definition and start minute: {2, 8, 0} is definition 8 on
    // controller 2, begun at 08:00.
    for (const auto &[controller, definition, minute] : alarms) {
        TR3302EventDetail &detail = *details.Add();
        detail.SetR3302ID(controller);
        detail.SetAlarmDefinitionId(definition);
        detail.SetScopeHierarchyId(BlockShid);
        detail.SetTimestamp(EncodeDateTime(2024, 3, 1, 8, minute, 0, 0));
        // Values take no part in an alarm's identity.
        detail.SetMinValue(minute * 1.5);
        detail.EndUpdate();
    }
}

// Packs definition and start minute into one number: definition 7 begun at 08:05 gives 705. The
// controller is left out, so twins on two controllers both read 700.
std::vector<int> DefinitionsOf(const TR3302EventDetails &details)
{
    std::vector<int> definitions;
    for (const TR3302EventDetail *detail : details.Records())
        definitions.push_back(detail->GetAlarmDefinitionId() * 100 + DecodeDateTime(detail->GetTimestamp()).Minute);
    return definitions;
}

TEST(R3302AlarmCache, AReportComparesWithTheCacheByIdentity)
{
    const struct {
        const char *Name;
        std::vector<std::array<int, 3>> Cached, Reported;
        // Removed and Added are what CheckCache reports, Left is what the cache holds afterwards.
        // In the case with a new start, 700 leaves the cache and 705 is reported as added, yet
        // Left is empty: CheckCache does not store additions, so its caller has to inject them.
        std::vector<int> Removed, Added, Left;
    } cases[] = {
        {"twins in one report are both new", {}, {{1, 7, 0}, {1, 7, 0}}, {}, {700, 700}, {}},
        {"a repeat is nothing", {{1, 7, 0}}, {{1, 7, 0}}, {}, {}, {700}},
        {"another controller's stay", {{1, 7, 0}, {2, 8, 0}, {1, 9, 0}}, {{1, 7, 0}}, {900}, {}, {700, 800}},
        {"a new start is gone and new", {{1, 7, 0}}, {{1, 7, 5}}, {700}, {705}, {}},
        {"known by another controller's twin", {{2, 7, 0}}, {{1, 7, 0}}, {}, {700}, {700}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Name);
        TCvAlarmMgrR3302ThreadCache cache;
        TR3302EventDetails cached, reported;
        Fill(cached, test.Cached);
        Fill(reported, test.Reported);
        for (const TR3302EventDetail *detail : cached.Records())
            cache.InjectDetail(*detail);
        TR3302EventDetails removed, added, left;
        // Compares for controller 1 alone. Cached details of controller 2 are neither removed nor
        // taken as a match, even where definition, item and start agree.
        cache.CheckCache(1, reported, removed, added);
        cache.GetCacheCopy(left);
        EXPECT_EQ(DefinitionsOf(removed), test.Removed);
        EXPECT_EQ(DefinitionsOf(added), test.Added);
        EXPECT_EQ(DefinitionsOf(left), test.Left);
    }
}

TEST(R3302AlarmCache, AControllerLeavesTheCacheLastFirst)
{
    TCvAlarmMgrR3302ThreadCache cache;
    TR3302EventDetails cached;
    Fill(cached, {{1, 7, 0}, {2, 8, 0}, {1, 9, 0}});
    for (const TR3302EventDetail *detail : cached.Records())
        cache.InjectDetail(*detail);
    TR3302EventDetails removed, left;
    cache.RemoveMonitorFromList(1, removed);
    cache.GetCacheCopy(left);
    // Definition 9 was injected after 7 and comes out before it, so the order of the expected list
    // matters.
    EXPECT_EQ(DefinitionsOf(removed), (std::vector<int>{900, 700}));
    EXPECT_EQ(DefinitionsOf(left), (std::vector<int>{800}));
}

// ---- Polling thread ----

TEST_F(R3302AlarmThreads, ANewAlarmIsStoredUnderTheKeyItsCachedDetailAndPushedElementShare)
{
    SetAlarms({{.Definition = BlockAlarm, .Shid = BlockShid, .Min = 10.21, .Max = 14.4}});
    Manager();
    NextAnswer();

    const auto active = Events("A  ");
    ASSERT_EQ(active->Count(), 1);
    const auto &event = dynamic_cast<const TCvEvR3302 &>(*active->GetItem(0));
    EXPECT_EQ(event.GetAlarmDefinitionId(), BlockAlarm);
    EXPECT_EQ(event.GetStringNumber(), 1);
    EXPECT_EQ(event.GetMonoblockNumber(), 3);
    EXPECT_EQ(event.GetValue(), "10.21 to 14.40");
    EXPECT_EQ(event.GetMonitorType(), 2);

    // The event's id must be the same in the database row, in the current alarms and in the pushed
    // element; otherwise a later closing could not be matched to the alarm a client shows.
    TCvEvents current;
    FServices.Alarms().GetCurrentR3302Alarms(FR3302, current);
    ASSERT_EQ(current.Count(), 1);
    EXPECT_EQ(current.GetItem(0)->GetEventID(), event.GetEventID());

    const auto documents = Documents();
    ASSERT_EQ(documents.size(), 1u);
    const nlohmann::json &element = documents[0].at(0);
    // The element is an array read by position, so a field inserted in the middle would shift the
    // meaning of the indices after it.
    ASSERT_EQ(element.size(), 30u);
    EXPECT_EQ(element[0], "TCvEvR3302");
    EXPECT_EQ(element[1], AlarmPresent);
    EXPECT_EQ(element[2], event.GetEventID());
    EXPECT_EQ(element[4], 2);
    EXPECT_EQ(element[10], "not supported");
    EXPECT_EQ(element[23], BlockAlarm);
    EXPECT_EQ(element[24], BlockShid);
    EXPECT_EQ(element[25], false);
}

TEST_F(R3302AlarmThreads, AReportEqualToTheCacheWritesNothingAndANewStartTimeReplacesTheEvent)
{
    SetAlarms({{.Time = 1700000000}});
    Manager();
    NextAnswer();
    const int first = Events("A  ")->GetItem(0)->GetEventID();

    // The same list is answered a second time. It matches the cache, so the count of documents
    // stays at the one from the first answer.
    NextAnswer();
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Active(), 1);

    // The start moves by 600 s while definition and item stay. As the start belongs to the
    // identity, the old event goes to history and a new one with another id is stored.
    SetAlarms({{.Time = 1700000600}});
    NextAnswer();
    const auto active = Events("A  ");
    ASSERT_EQ(active->Count(), 1);
    EXPECT_NE(active->GetItem(0)->GetEventID(), first);
    const auto history = Events("H  ");
    ASSERT_EQ(history->Count(), 1);
    EXPECT_EQ(history->GetItem(0)->GetEventID(), first);
    const auto documents = Documents();
    ASSERT_EQ(documents.size(), 2u);
    // Both changes share one document, the closed alarm ahead of the new one.
    EXPECT_EQ(documents[1].at(0)[1], AlarmGone);
    EXPECT_EQ(documents[1].at(1)[1], AlarmPresent);
}

TEST_F(R3302AlarmThreads, TheValueShowsTheReadingsTheControllerGave)
{
    const struct {
        double Min, Max;
        const char *Value;
    } cases[] = {{NoValue, NoValue, ""}, {NoValue, 14.4, "14.40"}, {10.21, NoValue, "10.21"}};
    std::vector<TAlarm> alarms;
    // A start time one second apart gives the three alarms distinct identities, though definition
    // and item are the same.
    for (int i = 0; i < 3; ++i)
        alarms.push_back({.Time = 1700000000 + i, .Min = cases[i].Min, .Max = cases[i].Max});
    SetAlarms(alarms);
    Manager();
    NextAnswer();
    const auto active = Events("A  ");
    ASSERT_EQ(active->Count(), 3);
    for (const auto &test : cases) {
        // The events may come back in a different order, so each expected text is searched for
        // among them.
        bool found = false;
        for (const TCvEvent *event : active->Records())
            found = found || event->GetValue() == test.Value;
        EXPECT_TRUE(found) << test.Value;
    }
}

// With every alarm gone the controller's answer holds only its marker: the
// cached alarms close and the status texts follow.
TEST_F(R3302AlarmThreads, AnAnswerWithoutAlarmsClosesThemAndRecomputesTheDashboard)
{
    // The two alarms belong to different groups: the system alarm drives the text at string 0,
    // type 3, the block alarm the one at string 1, type 2.
    SetAlarms({{.Definition = SystemAlarm, .Shid = StringShid}, {.Definition = BlockAlarm}});
    Manager();
    NextAnswer();
    EXPECT_EQ(Status(0, 3), "Alarm");
    EXPECT_EQ(Status(1, 2), "Alarm");

    SetAlarms({});
    NextAnswer();
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(Events("H  ")->Count(), 2);
    EXPECT_EQ(Status(0, 3), "Okay");
    EXPECT_EQ(Status(1, 2), "Okay");
    TCvEvents current;
    FServices.Alarms().GetCurrentR3302Alarms(FR3302, current);
    EXPECT_EQ(current.Count(), 0);
}

TEST_F(R3302AlarmThreads, ANewAlarmRenewsAnAlarmTextAndANewWarningLeavesIt)
{
    // The last expectation counts a line in the log, so this logging has to be on before the
    // manager starts.
    FParameters.Log.LogR3302Alarms = true;
    const auto stamp = [&] {
        const std::unique_ptr<TSiteStatus> entry = TSiteStatus::Create();
        EXPECT_TRUE(FServices.StatusCache().GetItem(FR3302, 0, 3, entry.get()));
        return entry->GetLastUpdate().Value;
    };
    const TAlarm alarm{.Definition = SystemAlarm, .Shid = StringShid, .Time = 1700000000};
    const TAlarm warning{.Definition = SystemWarning, .Shid = StringShid, .Time = 1700000100};
    const TAlarm further{.Definition = SystemAlarm, .Shid = StringShid, .Time = 1700000200};
    SetAlarms({alarm});
    Manager();
    NextAnswer();
    ASSERT_EQ(Status(0, 3), "Alarm");
    const double raised = stamp();

    // A report is complete, so the first alarm has to be listed again; left out, it would count as
    // gone and be closed.
    SetAlarms({alarm, warning});
    NextAnswer();
    EXPECT_EQ(Status(0, 3), "Alarm");
    // NextAnswer moved the clock by at least 5 s, so writing the same text again would show as a
    // later stamp. The further alarm below does cause such a rewrite.
    EXPECT_EQ(stamp(), raised);

    SetAlarms({alarm, warning, further});
    NextAnswer();
    EXPECT_EQ(Status(0, 3), "Alarm");
    EXPECT_GT(stamp(), raised);
    EXPECT_EQ(TLogCapture::Containing("[R3302Alarms][ProcessDashboard]Monitor reentered alarm").size(), 1u);
}

// Against the minimum "2.3.1" only the major and minor numbers count.
TEST_F(R3302AlarmThreads, TheMaintenanceTextFollowsTheReportAndTheFirmware)
{
    // "2.3.0" passes although it is below the minimum, as the last number is ignored; "2.2.9"
    // fails on the minor number 2. A reported disk alarm takes precedence over the firmware text,
    // and a version that cannot be read raises none.
    const struct {
        const char *Version;
        std::vector<TAlarm> Alarms;
        const char *Text;
    } cases[] = {{"2.3.0", {}, "Okay"},
                 {"2.2.9", {}, "Firmware"},
                 {"2.2.9", {{.Definition = DiskHealth, .Shid = StringShid}}, "Disk"},
                 {"junk", {}, "Okay"}};
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Version);
        Controller([&](TCvR3300 &r3302) { r3302.SetSoftwareVersion(test.Version); });
        SetAlarms(test.Alarms);
        Manager();
        NextAnswer();
        EXPECT_EQ(Status(0, 4), test.Text);
        FServices.CloseAlarms();
        // The status cache outlives the manager, so it is closed too; otherwise a text from one
        // case could still stand in the next.
        FServices.CloseStatusCache();
    }
}

// Once its events were closed while it was disabled, an alarm it still
// reports when enabled again is stored anew.
TEST_F(R3302AlarmThreads, ADisabledControllersAlarmsCloseAndComeBackWhenEnabled)
{
    SetAlarms({{}});
    Manager();
    NextAnswer();
    ASSERT_EQ(Active(), 1);

    Enable(false);
    ASSERT_TRUE(WaitFor([&] {
        // Closing passes lie more than 15 s apart, so 16 s makes one due. The short inner wait
        // lets the move be repeated if the thread was not yet ready for it.
        FClock.Advance(16s);
        return WaitFor([&] { return Active() == 0; }, 300ms);
    }));
    EXPECT_EQ(Documents().back().at(0)[1], AlarmGone);

    Enable(true);
    NextAnswer();
    EXPECT_EQ(Active(), 1);
}

// Enabled again between two closing passes, it keeps one active event per
// alarm it still reports: the alarms whose events were closed are stored
// anew, those the passes have not reached keep theirs.
TEST_F(R3302AlarmThreads, AControllerEnabledBetweenClosingPassesKeepsOneEventPerAlarm)
{
    // A closing pass takes up to 16 events, so 20 alarms leave 4 open after the first pass and the
    // controller can be enabled halfway.
    std::vector<TAlarm> alarms;
    for (int i = 0; i < 20; ++i)
        alarms.push_back({.Time = 1700000000 + i});
    SetAlarms(alarms);
    Manager();
    NextAnswer();
    ASSERT_EQ(Active(), 20);

    Enable(false);
    // A single move allows a single pass. With the clock standing still afterwards, the remaining
    // 4 stay open until the controller is enabled again.
    FClock.Advance(16s);
    ASSERT_TRUE(WaitFor([&] { return Active() == 4; }));
    Enable(true);
    NextAnswer();
    // The 16 closed alarms are stored anew and the 4 untouched ones keep their events: 20 active,
    // 16 in history. Storing all 20 anew would give 24 active.
    EXPECT_EQ(Active(), 20);
    EXPECT_EQ(Events("H  ")->Count(), 16);
}

// A cached alarm whose event was closed elsewhere is forgotten with the
// controller's last closing pass, so it is stored again once enabled.
TEST_F(R3302AlarmThreads, AnAlarmClosedElsewhereIsStoredAgainOnceTheControllerIsEnabled)
{
    SetAlarms({{}});
    Manager();
    NextAnswer();
    const auto active = Events("A  ");
    ASSERT_EQ(active->Count(), 1);
    {
        // The bracket ends with this block, so the change of state is complete before the event is
        // saved.
        TItemUpdate bracket(*active->GetItem(0));
        active->GetItem(0)->SetCurrentEventStateMode("H  ");
    }
    // Saved past the threads, so the cache still holds the alarm while the database no longer has
    // it as active. A report alone would match the cache and store nothing.
    FEngine.Events().SaveEventWithoutProcessing(*active->GetItem(0));
    ASSERT_EQ(Active(), 0);

    Enable(false);
    FClock.Advance(16s);
    // A whole step after the move closes what is left: nothing.
    Steps(2);
    Enable(true);
    NextAnswer();
    EXPECT_EQ(Active(), 1);
}

// Without a polled controller a step waits 4000 ms.
TEST_F(R3302AlarmThreads, AWebsocketCapableControllerIsNotPolledAndAFullStateRequestSendsAnEmptyDocument)
{
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Manager();
    Steps(1);
    // Moves past the gap between alarm jobs, so a request would be due if the controller were
    // still polled.
    FClock.Advance(10s);
    const auto before = steady_clock::now();
    Steps(1);
    // Measured with the real steady clock, as the step waits in real time whatever the fake clock
    // shows. The limit leaves 100 ms of slack below 4000 ms.
    EXPECT_GE(steady_clock::now() - before, 3900ms);
    EXPECT_TRUE(FSimulator.Requests("GET", R3302SimPath::Alarms).empty());

    FServices.Alarms().RequestEventCache();
    ASSERT_TRUE(WaitFor([&] { return Documents().size() >= 2; }, 20s));
    for (const nlohmann::json &document : Documents())
        EXPECT_TRUE(document.empty());
}

TEST_F(R3302AlarmThreads, TwoWaitingAnswersAreOneReport)
{
    Manager();
    Steps();
    TR3302EventDetailCache &answers = FServices.Alarms().Caches().R3302EventDetails;
    // The lock is held over both additions, so the thread cannot take the first answer alone. If
    // it did, the second would count as a full report without the first alarm and close it.
    answers.LockList();
    for (const long long time : {1700000000LL, 1700000100LL})
        answers.AddAlarms(FR3302, *Batch(FR3302, {{.Time = time}}).Details);
    answers.UnlockList();
    ASSERT_TRUE(WaitFor([&] {
        // LockList hands out the list itself, so the count is copied before the lock is released.
        const int waiting = answers.LockList().Count();
        answers.UnlockList();
        return waiting == 0;
    }));
    Steps();
    EXPECT_EQ(Active(), 2);
    EXPECT_EQ(Events("H  ")->Count(), 0);
    ASSERT_EQ(Documents().size(), 1u);
    // One document with two elements shows that the answers were merged before they were compared
    // with the cache.
    EXPECT_EQ(Documents()[0].size(), 2u);
}

// The thread keeps the cached alarms of a controller that has left it.
TEST_F(R3302AlarmThreads, AControllerTurningWebsocketCapableDropsOutNextCycle)
{
    SetAlarms({{}});
    Manager();
    NextAnswer();
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Steps();
    const std::size_t asked = FSimulator.Requests("GET", R3302SimPath::Alarms).size();
    // The clock is moved twice, because a visit after the first move might merely note the time; a
    // controller still polled would be asked by the second.
    FClock.Advance(10s);
    Steps(1);
    FClock.Advance(10s);
    Steps(1);
    EXPECT_EQ(FSimulator.Requests("GET", R3302SimPath::Alarms).size(), asked);
    TCvEvents current;
    FServices.Alarms().GetCurrentR3302Alarms(FR3302, current);
    EXPECT_EQ(current.Count(), 1);
    EXPECT_EQ(Active(), 1);
}

// Up to 16 events per pass, passes more than 15 s apart.
TEST_F(R3302AlarmThreads, ADisabledControllersStoredAlarmsCloseSixteenAtATime)
{
    Manager();
    Steps();
    // After the first step, which shelves what was stored before.
    for (int minute = 0; minute < 20; ++minute)
        StoredAlarm(FR3302, minute);
    Enable(false);
    Steps();
    ASSERT_EQ(Active(), 20);
    // Exactly 15 s is not enough, as the gap has to be exceeded. One second more makes the pass
    // due.
    FClock.Advance(15s);
    Steps();
    EXPECT_EQ(Active(), 20);
    FClock.Advance(1s);
    ASSERT_TRUE(WaitFor([&] { return Active() == 4; }));
    // Further steps without a move of the clock must not start a second pass, so 4 events stay
    // open until the next 16 s.
    Steps();
    EXPECT_EQ(Active(), 4);
    EXPECT_EQ(Documents().back().size(), 16u);
    FClock.Advance(16s);
    ASSERT_TRUE(WaitFor([&] { return Active() == 0; }));
}

// In laptop mode a disabled controller, websocket-capable ones included, is
// archived more than 30 s after the last archiving, without a document.
TEST_F(R3302AlarmThreads, InLaptopModeADisabledControllerIsArchived)
{
    FParameters.Server.LaptopMode = true;
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Manager();
    Steps(1);
    // The websocket thread takes up stored alarms at its start, so it has to be past that before
    // events are written behind its back.
    Passes();
    StoredAlarm(FR3302, 0);
    StoredAlarm(FR3302, 1);
    Enable(false);
    // Exactly 30 s is still too early; the events stay active until the further second below.
    FClock.Advance(30s);
    // A whole step after the move.
    Steps(2);
    EXPECT_EQ(Active(), 2);
    FClock.Advance(1s);
    ASSERT_TRUE(WaitFor([&] { return Active() == 0; }));
    const auto history = Events("H  ");
    ASSERT_EQ(history->Count(), 2);
    for (const TCvEvent *event : history->Records())
        EXPECT_GT(event->GetPendingStart().Value, 0);
    EXPECT_TRUE(Documents().empty());
}

// The first step shelves a polled controller's active events; the
// websocket thread takes a websocket controller's into its cache.
TEST_F(R3302AlarmThreads, AtStartPolledAlarmsAreShelvedAndPushedOnesRestored)
{
    const int pushing = AddR3300("Pushing", AddSocket("127.0.0.9", true, 2));
    Change<TCvR3300>(pushing, [](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Announce("IMLEVENT_R3300UPDATED", pushing);
    // Both events are stored before the manager starts, since what happens to them is decided in
    // the threads' first rounds.
    const int polled = StoredAlarm(FR3302);
    const int pushed = StoredAlarm(pushing);
    Manager();
    Steps();
    Passes();
    EXPECT_EQ(Active(), 0);
    // The polled controller's event keeps its id in history, and the websocket controller's active
    // event is matched to its cached alarm by id. Neither is stored a second time.
    EXPECT_EQ(Events("H  ")->GetItem(0)->GetEventID(), polled);
    TCvEvents current;
    FServices.Alarms().GetCurrentR3302Alarms(pushing, current);
    ASSERT_EQ(current.Count(), 1);
    EXPECT_EQ(current.GetItem(0)->GetEventID(), pushed);
    EXPECT_EQ(Events("A  ", pushing)->Count(), 1);
}

// ---- Websocket thread ----

// A string charge starts a download of the string's memories, except in
// laptop mode; the message goes out either way.
TEST_F(R3302AlarmThreads, AStringChargeDownloadsUnlessInLaptopMode)
{
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    for (const bool laptop : {false, true}) {
        SCOPED_TRACE(laptop);
        FParameters.Server.LaptopMode = laptop;
        FBus.Clear();
        // The simulator's requests add up over both rounds, so each round counts from its own
        // start.
        const std::size_t before = DownloadRequests();
        Manager();
        // The flag adds 0 or 1 to the start time. Without it the second round would repeat an
        // alarm that the new manager already knows from the database, and a repeat is no new
        // charge.
        Push(Batch(FR3302, {{.Definition = StringCharge, .Shid = StringShid, .Time = 1700000000 + laptop}}));
        EXPECT_EQ(Published("MLEVENT_CHARGE_EVENT"), std::vector<std::string>{std::to_string(FR3302)});
        EXPECT_EQ(DownloadRequests() - before, laptop ? 0u : 1u);
        FServices.CloseAlarms();
    }
}

TEST_F(R3302AlarmThreads, ADisabledOrDeletedWebsocketControllersAlarmsCloseAtTheCheck)
{
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Manager();
    Push(Batch(FR3302, {{}}));
    ASSERT_EQ(Active(), 1);
    Enable(false);
    // Exactly 60 s is not enough for the check, so three more passes leave the alarm active; at 61
    // s it closes.
    FClock.Advance(60s);
    Passes(3);
    EXPECT_EQ(Active(), 1);
    FClock.Advance(1s);
    ASSERT_TRUE(WaitFor([&] { return Active() == 0; }));
    EXPECT_EQ(Documents().back().at(0)[1], AlarmGone);
}

TEST_F(R3302AlarmThreads, AnEmptyBatchClosesTheControllersAlarms)
{
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Manager();
    // The empty braces add a second alarm made of the defaults, a block alarm, so both the system
    // text and the string's text have something to go back from.
    Push(Batch(FR3302, {{.Definition = SystemAlarm, .Shid = StringShid}, {}}));
    ASSERT_EQ(Active(), 2);
    EXPECT_EQ(Status(0, 3), "Alarm");
    const auto element = Documents().at(0).at(0);
    EXPECT_EQ(element[10], "String 1");

    // No details, but the batch still carries the controller's id, and so reads as a report that
    // nothing is active.
    Push(Batch(FR3302, {}));
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(Status(0, 3), "Okay");
    EXPECT_EQ(Status(1, 2), "Okay");
}

// The thermal-runaway status travels in the element's last seven places;
// the pending start lies as far ahead as the signal and the warning apart.
TEST_F(R3302AlarmThreads, TheThermalRunawayStatusReachesTheEventAndTheElement)
{
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Manager();
    TR3302AlarmBatch batch = Batch(FR3302, {{.Definition = BlockAlarm, .Shid = StringShid}});
    const TDateTime warned = EncodeDateTime(2024, 3, 1, 8, 0, 0, 0);
    const TDateTime signalled = EncodeDateTime(2024, 3, 1, 8, 1, 30, 0);
    {
        TR3302EventDetail &detail = *batch.Details->GetItem(0);
        // Batch has already ended the update of this detail, so it is opened again for the changes
        // and closed at the end of the block.
        TItemUpdate bracket(detail);
        detail.SetTRPAvailable(true);
        detail.SetTRPHasWarningStartedAt(true);
        detail.SetTRPWarningStartedAt(warned);
        // The flag is off although a time is set below. The two must reach the element
        // independently, as indices 28 and 29 check.
        detail.SetTRPHasSignalStartAt(false);
        detail.SetTRPSignalStartAt(signalled);
    }
    const double now = Now().Value;
    Push(std::move(batch));

    const auto active = Events("A  ");
    ASSERT_EQ(active->Count(), 1);
    // A TDateTime counts days, so the difference times 86400 is in seconds. From 08:00:00 to
    // 08:01:30 are 90 s, and the clock stands still between reading now and processing the batch.
    EXPECT_NEAR((active->GetItem(0)->GetPendingStart().Value - now) * 86400, 90, 0.01);
    const nlohmann::json element = Documents().at(0).at(0);
    ASSERT_EQ(element.size(), 30u);
    EXPECT_EQ(element[25], true);
    EXPECT_EQ(element[26], true);
    EXPECT_NEAR(element[27].get<double>(), warned.Value, 1e-9);
    EXPECT_EQ(element[28], false);
    EXPECT_NEAR(element[29].get<double>(), signalled.Value, 1e-9);
}

TEST_F(R3302AlarmThreads, ARestartKeepsTheEventsOfAlarmsStillListedAndClosesTheOthers)
{
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Manager();
    Push(Batch(FR3302, {{.Time = 1700000000}, {.Time = 1700000100}}));
    ASSERT_EQ(Active(), 2);
    // Closing drops the cache while both events stay active in the database. The next manager has
    // to take them up again before it can recognise a repeated alarm.
    FServices.CloseAlarms();

    Manager();
    Push(Batch(FR3302, {{.Time = 1700000000}}));
    EXPECT_EQ(Active(), 1);
    EXPECT_EQ(Events("H  ")->Count(), 1);
    // Two events altogether: the listed alarm was recognised and kept its event, the other one
    // closed, and no third was stored.
    EXPECT_EQ(Events("ALL")->Count(), 2);
}

TEST_F(R3302AlarmThreads, ARepeatingBatchRewritesADashboardTextThatDiffers)
{
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Manager();
    Push(Batch(FR3302, {{.Definition = SystemAlarm, .Shid = StringShid}}));
    // Changes the text without the thread's doing. The batch that follows brings no new alarm, yet
    // the text is put right, and no second document goes out.
    FServices.StatusCache().UpdateStatusItem(FR3302, 0, 3, "Okay");
    Push(Batch(FR3302, {{.Definition = SystemAlarm, .Shid = StringShid}}));
    EXPECT_EQ(Status(0, 3), "Alarm");
    EXPECT_EQ(Documents().size(), 1u);
}

TEST_F(R3302AlarmThreads, WithTheWebsocketNotAllowedThePollingThreadServesEveryR3302)
{
    FParameters.Communications.AlarmWebsocketAllowed = false;
    Controller([](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    SetAlarms({{}});
    Manager();
    NextAnswer();
    EXPECT_EQ(Active(), 1);
    // An empty batch would close the alarm if the websocket thread still served this controller.
    // Push returns after the batch has been taken, so the alarm still being active shows that it
    // had no effect.
    Push(Batch(FR3302, {}));
    EXPECT_EQ(Active(), 1);
}

// ---- Both ----

TEST_F(R3302AlarmThreads, TheCurrentAlarmsAreReadFromAnotherThreadWhileBothThreadsRun)
{
    const int other = AddR3300("Pushing", AddSocket("127.0.0.9", true, 2));
    Change<TCvR3300>(other, [](TCvR3300 &r3302) { r3302.SetSupportsAlarmWebSocket(true); });
    Announce("IMLEVENT_R3300UPDATED", other);
    SetAlarms({{}});
    Manager();
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // Reads both controllers' alarms without a pause while the polling and websocket threads
    // change them, so that a missing lock has a chance to show.
    std::thread reader([&] {
        while (!done.load()) {
            TCvEvents events;
            FServices.Alarms().GetCurrentR3302Alarms(other, events);
            FServices.Alarms().GetCurrentR3302Alarms(FR3302, events);
            ++reads;
        }
    });
    // Each batch is a full report. The block alarm's start moves by a second each time, so it
    // replaces the one before, while the system alarm repeats: after twenty batches two alarms are
    // left, not forty.
    for (int i = 0; i < 20; ++i)
        FQueue.Add(Batch(other, {{.Time = 1700000000 + i}, {.Definition = SystemAlarm, .Shid = 1}}));
    NextAnswer();
    ASSERT_TRUE(WaitFor([&] { return FQueue.Count() == 0; }));
    Passes();
    done = true;
    reader.join();
    // Shows that the reader did get to read while the threads were at work.
    EXPECT_GT(reads.load(), 0);

    TCvEvents pushed, polled;
    FServices.Alarms().GetCurrentR3302Alarms(other, pushed);
    FServices.Alarms().GetCurrentR3302Alarms(FR3302, polled);
    EXPECT_EQ(pushed.Count(), 2);
    ASSERT_EQ(polled.Count(), 1);
    EXPECT_EQ(polled.GetItem(0)->GetCurrentEventStateMode(), "A  ");
}

} // namespace
