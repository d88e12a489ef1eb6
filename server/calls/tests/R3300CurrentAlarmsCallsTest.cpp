/*
 * Exercises the GETCURRENTALARMS call of a running server that watches a simulated R3300 and
 * R3302. Each test puts alarms into a simulator, makes the call over a logged-in connection and
 * reduces the reply to plain values it can compare. One suite runs with the alarm manager off,
 * where the server reads the controller at the call and gives negative keys; the other runs with
 * it on, where the keys are those of stored events. The tests of a suite share one world, so those
 * that raise alarms or change replies in the first suite undo this at their end, while the second
 * keeps its alarms standing throughout.
 */
#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvent.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/alarms/uCvR3kEventAdaptor.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

constexpr int Slave = TR3300HandlerWorld::R3300Slave;
// How long HeldAlarms polls for the alarm threads to take up the simulators' alarms.
constexpr auto AlarmWait = std::chrono::seconds(15);

// What the alarm page shows of one event.
struct TShown {
    std::string ClassName;
    // Negative for an alarm read at the call, a stored event's key for one the manager holds.
    int Key = 0;
    // Modes as the server sends them; an active alarm is "A  " with two trailing blanks, which
    // comparisons have to keep.
    std::vector<std::string> States;
    int AlarmDefinitionId = 0; // R3302 events only
    // Filled for R3302 events only, like the definition; 0 otherwise.
    int ScopeHierarchyId = 0;
};

// Copies the values out, so the result outlives the event list it was read from.
std::vector<TShown> Shown(const TCvEvents &events)
{
    std::vector<TShown> shown;
    for (const TCvEvent *event : events.Records()) {
        TShown one{event->ClassName(), event->GetEventID(), {}};
        for (const TCvEventState *state : event->GetEventStates().Records())
            one.States.push_back(state->GetMode());
        // The cast gives null for an event of another class, which leaves both ids at 0.
        if (const auto *r3302 = dynamic_cast<const TCvEvR3302 *>(event)) {
            one.AlarmDefinitionId = r3302->GetAlarmDefinitionId();
            one.ScopeHierarchyId = r3302->GetScopeHierarchyId();
        }
        shown.push_back(one);
    }
    return shown;
}

// Sorted, so that two replies compare equal whatever order their rows came in; with negative keys
// the highest alarm index comes first, as in {-7, -3}.
std::vector<int> Keys(const std::vector<TShown> &shown)
{
    std::vector<int> keys;
    for (const TShown &one : shown)
        keys.push_back(one.Key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// An error reply leaves here as ERPCServerException, which CallError turns into text.
std::vector<TShown> CurrentAlarms(TCvClientConnection &client, int controller)
{
    TCvEvents events;
    client.Call(
        "GETCURRENTALARMS", [&](auto &w) { w.AddInteger(controller); }, [&](auto &r) { r.GetItems(events); });
    return Shown(events);
}

// The keys of the stored events of the controller (-2 every one) in the
// state ("ALL" any).
std::vector<int> StoredKeys(TCvClientConnection &client, int controller, const std::string &mode)
{
    TIntegerList keys;
    client.Call(
        "RPC_GETEVENTKEYSFOREVENTSTATE",
        [&](auto &w) {
            w.AddInteger(controller);
            w.AddInteger(-2);
            w.AddParam(mode);
        },
        [&](auto &r) { r.GetIntegers(keys); });
    std::vector<int> sorted;
    for (int i = 0; i < keys.Count(); ++i)
        sorted.push_back(keys.Get(i));
    // Same order as Keys(), so the two lists can be compared directly.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Alarms 3 and 7 standing in the simulated R3300's status and detail slots.
void RaiseAlarms3And7(TR3300Simulator &simulator)
{
    // The details go in before the alarms become active: in the manager suite the server is
    // already running, and an alarm thread could otherwise meet an active alarm whose slot is not
    // filled yet.
    simulator.SetAlarmDetail(Slave, 3,
                             TR3300Simulator::TAlarmDetailSlot{.Category = 1, .Location = 2, .String = 1,
                                                               .Time = "2026-11-30 08:15:00", .MBNum1 = 4,
                                                               .MBNum2 = 4});
    simulator.SetAlarmDetail(Slave, 7,
                             TR3300Simulator::TAlarmDetailSlot{.Category = 2, .Location = 1, .String = 2,
                                                               .Time = "2026-12-01 21:40:10", .MBNum1 = 9,
                                                               .MBNum2 = 11});
    // This is the whole set of active alarms, not an addition: a later {7} ends alarm 3, and {}
    // ends both.
    simulator.SetActiveAlarms(Slave, {3, 7});
}

std::string AdaptorClass(int index)
{
    // The expected name comes from the server's own adaptor table; the index must have an adaptor,
    // since the result is dereferenced at once.
    return TCvR3kEventAdaptor::FindByR3kID(index)->ClassName();
}

// A read of an alarm detail slot: function 4 from a register of either block.
bool ReadsAlarmDetail(const TR3300Request &request)
{
    // Fewer than two data bytes cannot hold a start register, so the size is checked before they
    // are used.
    if (request.Function != 4 || request.Data.size() < 2)
        return false;
    // High byte first: bytes 1 and 44 give 1 * 256 + 44 = 300.
    const int start = request.Data[0] << 8 | request.Data[1];
    // Half-open range: the first register after the last slot is already outside the block.
    const auto inBlock = [start](int base, int slots) {
        return start >= base && start < base + slots * R3300_ALARM_DETAIL_REGS;
    };
    // Only the start register decides. The slots lie in two separate blocks, 32 in the first and
    // 96 in the second, so both have to be tried.
    return inBlock(R3300_INPUT_ALARM_DETAIL, 32) || inBlock(R3300_INPUT_ALARM_DETAIL_ABOVE_32, 96);
}

// Counts what the simulator has recorded since its last ClearRequests, whoever caused the read;
// callers clear first to count a span of their own.
int AlarmDetailReads(TR3300Simulator &simulator)
{
    const std::vector<TR3300Request> requests = simulator.Requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), ReadsAlarmDetail));
}

// An error reply, its text.
std::string CallError(TCvClientConnection &client, int controller)
{
    try {
        CurrentAlarms(client, controller);
    } catch (const ERPCServerException &e) {
        return e.what();
    }
    // Not fatal, so a caller that silenced a simulator still gets to restore it.
    ADD_FAILURE() << "GETCURRENTALARMS for " << controller << " answered";
    return {};
}

} // namespace

// Without the alarm manager ([AUTO CLEAR] ENABLED off): every call reads
// the controller. Beside the world's two controllers a third one whose
// settings name another model, at the simulated R3300's address.
class R3300CurrentAlarmsRead : public R3300HandlerCalls {
protected:
    // The base call creates the world and leaves the program running. It is stopped again here
    // because the extra records are stored through this process's own database access, which is
    // closed before the restart.
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        TServerDaemon &daemon = World().Daemon();
        daemon.Stop();
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        {
            // The scope ends the record's life before FinalizeDBAccess.
            std::unique_ptr<TConnectionInfoSocket> r3300Link;
            {
                TKroItemAccessLock access;
                r3300Link = access->Get<TConnectionInfoSocket>(World().R3300Link());
            }
            // Same host and port as the real R3300, so a server that ignored the model would reach
            // the simulator and leave a trace in its requests.
            const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
                info.SetHost(r3300Link->GetHost());
                info.SetPort(r3300Link->GetPort());
                info.SetEnabled(true);
                info.SetMonitorType(OtherModel);
                info.SetTimeOut(TR3300HandlerWorld::TimeOutMs);
            });
            FOtherModelController = Stored<TCvR3300>([&](TCvR3300 &record) {
                record.SetSiteName("West");
                record.SetConnectionInfoID(link);
                record.SetModBusAddress(Slave);
                record.SetMonitorType(OtherModel);
            });
        }
        FinalizeDBAccess();
        daemon.Start();
    }

    // Differs from the models the world stores, 1 for its R3300 and 2 for its R3302.
    static constexpr int OtherModel = 3;
    // Key of the third controller, set once per suite by SetUpTestSuite.
    static inline int FOtherModelController = 0;
};

TEST_F(R3300CurrentAlarmsRead, R3300AlarmSlotsReadAtTheCallKeyedByMinusTheirIndex)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    RaiseAlarms3And7(simulator);
    // The alarm page is open to the lowest level too.
    auto client = World().LogIn(World().Guest());
    const std::vector<int> storedBefore = StoredKeys(*client, -2, "ALL");

    const std::vector<TShown> first = CurrentAlarms(*client, World().R3300());
    ASSERT_EQ(first.size(), 2u);
    std::map<int, TShown> byKey;
    for (const TShown &one : first)
        byKey[one.Key] = one;
    // Fatal on a mismatch, so the map lookups below find real rows instead of inserting empty
    // ones.
    ASSERT_EQ(Keys(first), (std::vector<int>{-7, -3}));
    EXPECT_EQ(byKey[-3].ClassName, AdaptorClass(3));
    EXPECT_EQ(byKey[-7].ClassName, AdaptorClass(7));
    for (const TShown &one : first)
        EXPECT_THAT(one.States, ElementsAre("A  ")) << one.Key;

    EXPECT_EQ(Keys(CurrentAlarms(*client, World().R3300())), Keys(first)) << "the rows keep their places";

    // Alarm 7 is now the only row and still has key -7: the key follows the slot's index, not the
    // position in the reply.
    simulator.SetActiveAlarms(Slave, {7});
    const std::vector<TShown> after = CurrentAlarms(*client, World().R3300());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Key, -7);
    EXPECT_EQ(after[0].ClassName, AdaptorClass(7));

    EXPECT_EQ(StoredKeys(*client, -2, "ALL"), storedBefore) << "nothing is stored";
    // The next test of the suite uses the same simulator and expects no leftover alarms.
    simulator.SetActiveAlarms(Slave, {});
}

TEST_F(R3300CurrentAlarmsRead, R3302ActiveAlarmsReadAtTheCallKeyedByTheirIdentity)
{
    TR3302Simulator &simulator = World().R3302Simulator();
    // Drops replies set earlier in the suite, so the fixture's two alarms stand again.
    simulator.ResetReplies();
    auto client = World().LogIn(World().User());
    const std::vector<int> storedBefore = StoredKeys(*client, -2, "ALL");

    // The simulator's fixture: definitions 12 and 98 on scope items 12 and 20.
    const std::vector<TShown> first = CurrentAlarms(*client, World().R3302());
    ASSERT_EQ(first.size(), 2u);
    std::map<int, TShown> byDefinition;
    for (const TShown &one : first) {
        EXPECT_EQ(one.ClassName, "TCvEvR3302");
        EXPECT_LT(one.Key, 0) << "never a stored event's key";
        EXPECT_THAT(one.States, ElementsAre("A  ")) << one.Key;
        byDefinition[one.AlarmDefinitionId] = one;
    }
    // Two alarms of one definition would have collapsed into one entry; this also makes the
    // lookups below hit existing entries.
    ASSERT_EQ(byDefinition.size(), 2u);
    EXPECT_EQ(byDefinition[12].ScopeHierarchyId, 12);
    EXPECT_EQ(byDefinition[98].ScopeHierarchyId, 20);
    EXPECT_NE(byDefinition[12].Key, byDefinition[98].Key);
    EXPECT_EQ(Keys(CurrentAlarms(*client, World().R3302())), Keys(first)) << "the rows keep their places";

    // The first alarm goes: the one still standing keeps its key, though it
    // moved up the controller's list.
    nlohmann::json alarms = nlohmann::json::parse(TR3302Simulator::FixtureText("alarms.json"));
    alarms["active_alarms"].erase(0);
    // From here the simulator serves the edited list, in which definition 98 has moved from index
    // 1 to index 0.
    simulator.SetReply("GET", R3302SimPath::Alarms, alarms);
    const std::vector<TShown> after = CurrentAlarms(*client, World().R3302());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].AlarmDefinitionId, 98);
    EXPECT_EQ(after[0].Key, byDefinition[98].Key);

    // The same alarm started again is another alarm.
    alarms["active_alarms"][0]["timestamp"] = alarms["active_alarms"][0]["timestamp"].get<long long>() + 60;
    // Only the timestamp changed, by 60, while definition and scope stayed the same, so a new key
    // shows that the start time is part of the alarm's identity.
    simulator.SetReply("GET", R3302SimPath::Alarms, alarms);
    const std::vector<TShown> restarted = CurrentAlarms(*client, World().R3302());
    ASSERT_EQ(restarted.size(), 1u);
    EXPECT_NE(restarted[0].Key, byDefinition[98].Key);
    EXPECT_LT(restarted[0].Key, 0);

    simulator.ResetReplies();
    EXPECT_EQ(StoredKeys(*client, -2, "ALL"), storedBefore) << "nothing is stored";
}

// Other calls and the status check make the alarm manager on first use
// even with it switched off; it then runs no alarm threads and holds no
// copies, so the slots are still read at the call.
TEST_F(R3300CurrentAlarmsRead, AManagerMadeWhileSwitchedOffDoesNotHideTheSlots)
{
    RaiseAlarms3And7(World().R3300Simulator());
    auto client = World().LogIn(World().User());
    // Called for its side effect of creating the manager; the returned flag is read but does not
    // matter here.
    client->Call(
        "RPC_REQUEST_EVENT_CACHE", [](auto &w) { w.AddBoolean(true); }, [](auto &r) { r.GetBoolean(); });

    EXPECT_EQ(Keys(CurrentAlarms(*client, World().R3300())), (std::vector<int>{-7, -3}));
    World().R3300Simulator().SetActiveAlarms(Slave, {});
}

TEST_F(R3300CurrentAlarmsRead, AnotherModelHasNoCurrentAlarms)
{
    RaiseAlarms3And7(World().R3300Simulator());
    auto client = World().LogIn(World().User());
    // Cleared after the alarms are raised, so that the count below covers this test's calls only.
    World().R3300Simulator().ClearRequests();

    // The reply is an empty list, not an error as for an unknown key.
    EXPECT_TRUE(CurrentAlarms(*client, FOtherModelController).empty());
    EXPECT_EQ(AlarmDetailReads(World().R3300Simulator()), 0) << "its address is not read as an R3300";
    // The counter-check: the same address does have two alarms when asked for as an R3300, so the
    // empty list above comes from the model.
    EXPECT_EQ(CurrentAlarms(*client, World().R3300()).size(), 2u);
    World().R3300Simulator().SetActiveAlarms(Slave, {});
}

// A controller that does not answer and a key without a controller get the
// error reply; nothing is stored and the connection goes on.
TEST_F(R3300CurrentAlarmsRead, UnansweredControllerOrUnknownKeyIsAnErrorReply)
{
    TR3300Simulator &r3300 = World().R3300Simulator();
    TR3302Simulator &r3302 = World().R3302Simulator();
    RaiseAlarms3And7(r3300);
    auto client = World().LogIn(World().User());
    const std::vector<int> storedBefore = StoredKeys(*client, -2, "ALL");

    struct TCase {
        const char *Name;
        int Controller;
        // Silence runs before the failing call and Restore after it; both work on the simulators
        // by reference.
        std::function<void()> Silence;
        std::function<void()> Restore;
        std::string Error;
    };
    const TCase cases[] = {
        {"unknown key", 987654, [] {}, [] {}, "R3300 not found (ID=987654)"},
        {"R3300 silent", World().R3300(),
         [&] { r3300.Script(TR3300Script{.Count = -1, .Silence = true}); }, [&] { r3300.ClearScripts(); }, ""},
        {"R3302 not listening", World().R3302(),
         [&] {
             // Listening stops before the connection is dropped; the other way round the server
             // could reconnect in between.
             r3302.SetListening(TR3302Listener::Http, false);
             r3302.Disconnect();
         },
         [&] { r3302.SetListening(TR3302Listener::Http, true); }, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Silence();
        // A steady clock, so a change of the system time cannot distort the measured wait.
        const auto started = std::chrono::steady_clock::now();
        const std::string error = CallError(*client, c.Controller);
        EXPECT_FALSE(error.empty());
        EXPECT_THAT(error, HasSubstr(c.Error));
        // Five times the 3000 ms time-out stored with the links, yet below the client's own 30 s
        // read limit, so the error has to be the server's reply and not the client giving up.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        // Has to come before the follow-up call, which asks the R3300 in every case, including the
        // one that silenced it.
        c.Restore();
        EXPECT_EQ(CurrentAlarms(*client, World().R3300()).size(), 2u) << "the next call is answered";
    }
    EXPECT_EQ(StoredKeys(*client, -2, "ALL"), storedBefore) << "nothing is stored";
    r3300.SetActiveAlarms(Slave, {});
}

TEST_F(R3300CurrentAlarmsRead, ControllerIdOfAnotherTypeIsTheReadersErrorReply)
{
    RaiseAlarms3And7(World().R3300Simulator());
    auto client = World().LogIn(World().User());
    // The key is the right one but is sent as text instead of an integer, so only the parameter's
    // type can cause the error.
    EXPECT_THROW(client->Call(
                     "GETCURRENTALARMS", [&](auto &w) { w.AddParam(std::to_string(World().R3300())); },
                     [](auto &) { ADD_FAILURE() << "answered"; }),
                 ERPCServerException);
    // Made on the same connection, which shows that the refused parameter left no unread rest to
    // upset the next call.
    EXPECT_EQ(CurrentAlarms(*client, World().R3300()).size(), 2u) << "the next call is answered";
    World().R3300Simulator().SetActiveAlarms(Slave, {});
}

// With the alarm manager running, the alarms come from what its threads
// hold, keyed as the events they stored.
class R3300CurrentAlarmsFromManager : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The setting is in place before the program's first start, so the manager is enabled from
        // the beginning.
        FWorld = std::make_unique<TR3300HandlerWorld>(
            std::vector<TServerDaemon::TSetting>{{"AUTO CLEAR", "ENABLED", "Yes"}});
        // Raised once for the whole suite, with the server already running; its tests rely on
        // these alarms and must not clear them. The R3302's two alarms come from its simulator's
        // fixture.
        RaiseAlarms3And7(FWorld->R3300Simulator());
    }
    static void TearDownTestSuite() { FWorld.reset(); }

    static TR3300HandlerWorld &World() { return *FWorld; }

    // The controller's alarms once the manager holds `count` of them.
    static std::vector<TShown> HeldAlarms(TCvClientConnection &client, int controller, std::size_t count)
    {
        std::vector<TShown> shown;
        // Each poll overwrites the list, so on a time-out the caller gets the last answer,
        // whatever its size, and sees the wrong count itself.
        WaitFor([&] { return (shown = CurrentAlarms(client, controller)).size() == count; }, AlarmWait);
        return shown;
    }

    // Whether the controller's active stored events come to be these: an
    // alarm thread keys an alarm before it stores its event.
    static bool StoredKeysBecome(TCvClientConnection &client, int controller, const std::vector<int> &keys)
    {
        std::vector<int> stored;
        // The expected keys must be sorted, as StoredKeys returns them sorted. The last list read
        // is kept so that a time-out reports the actual keys.
        const bool became = WaitFor([&] { return (stored = StoredKeys(client, controller, "A  ")) == keys; });
        EXPECT_EQ(stored, keys);
        return became;
    }

    static inline std::unique_ptr<TR3300HandlerWorld> FWorld;
};

TEST_F(R3300CurrentAlarmsFromManager, R3300AlarmsAreTheManagersCopyWithoutAControllerRead)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    auto client = World().LogIn(World().User());
    const std::vector<TShown> held = HeldAlarms(*client, World().R3300(), 2);
    ASSERT_EQ(held.size(), 2u);
    // Stored keys cannot be foretold the way -3 and -7 can, so the alarms are recognised by their
    // classes, in any order.
    std::set<std::string> classes;
    for (const TShown &one : held) {
        EXPECT_GT(one.Key, 0);
        EXPECT_THAT(one.States, ElementsAre("A  ")) << one.Key;
        classes.insert(one.ClassName);
    }
    EXPECT_EQ(classes, (std::set<std::string>{AdaptorClass(3), AdaptorClass(7)}));
    EXPECT_TRUE(StoredKeysBecome(*client, World().R3300(), Keys(held))) << "the stored events' keys";

    // Only now, with both alarms held and stored: the threads had to read the detail slots to get
    // them, and those reads would spoil the count below.
    simulator.ClearRequests();
    EXPECT_EQ(Keys(CurrentAlarms(*client, World().R3300())), Keys(held));
    EXPECT_EQ(Keys(CurrentAlarms(*client, World().R3300())), Keys(held));
    EXPECT_EQ(AlarmDetailReads(simulator), 0) << "no alarm read for the calls";
}

TEST_F(R3300CurrentAlarmsFromManager, R3302AlarmsAreTheManagersCacheWithTheStoredKeys)
{
    auto client = World().LogIn(World().User());
    const std::vector<TShown> held = HeldAlarms(*client, World().R3302(), 2);
    ASSERT_EQ(held.size(), 2u);
    // As a set, since the order of the rows is not part of the check.
    std::set<int> definitions;
    for (const TShown &one : held) {
        EXPECT_EQ(one.ClassName, "TCvEvR3302");
        EXPECT_THAT(one.States, ElementsAre("A  ")) << one.Key;
        definitions.insert(one.AlarmDefinitionId);
    }
    EXPECT_EQ(definitions, (std::set<int>{12, 98}));
    EXPECT_TRUE(StoredKeysBecome(*client, World().R3302(), Keys(held))) << "the stored events' keys";
}

TEST_F(R3300CurrentAlarmsFromManager, UnknownKeyIsAnErrorReplyAndNoAlarmChanges)
{
    auto client = World().LogIn(World().User());
    const std::vector<int> r3300Held = Keys(HeldAlarms(*client, World().R3300(), 2));
    const std::vector<int> r3302Held = Keys(HeldAlarms(*client, World().R3302(), 2));
    // Both controllers' events must have settled before the snapshots below; one stored late would
    // look like a change caused by the failing call.
    ASSERT_TRUE(StoredKeysBecome(*client, World().R3300(), r3300Held));
    ASSERT_TRUE(StoredKeysBecome(*client, World().R3302(), r3302Held));
    const std::vector<int> stored = StoredKeys(*client, -2, "ALL");
    // Taken beside the full list because an event that merely ended would keep its key there and
    // be missing only here.
    const std::vector<int> active = StoredKeys(*client, -2, "A  ");

    EXPECT_THAT(CallError(*client, 987654), HasSubstr("R3300 not found (ID=987654)"));

    // The manager's copies are checked first, then the database, as either could change without
    // the other.
    EXPECT_EQ(Keys(CurrentAlarms(*client, World().R3300())), r3300Held);
    EXPECT_EQ(Keys(CurrentAlarms(*client, World().R3302())), r3302Held);
    EXPECT_EQ(StoredKeys(*client, -2, "ALL"), stored);
    EXPECT_EQ(StoredKeys(*client, -2, "A  "), active);
}
