/*
 * Sends the alarm and site log calls to a running server and compares the replies, its log and its
 * database with what is expected. Free functions store the records and build the table of calls,
 * then hand it to a callback, so that code outside the suite can run the same rows. The records
 * must be stored before the table is built, because rows quote their keys. The tests of the first
 * suite share one world, so a test that saves a log deletes it again. The second suite starts a
 * world of its own with one alarm active.
 */
#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEvent.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteLog.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uCvHandlerRecords.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

using ::testing::HasSubstr;

namespace {

// Time stamps count in days, so a millisecond is one part in 24 * 60 * 60 * 1000 = 86400000.
constexpr double Millisecond = 1.0 / 86400000;
// The time stamps of the site logs the suite stores.
constexpr double EarlyLog = 46000.25, LateLog = 46002.5;
// Builds a log in memory without storing it; a save call has to do that. The caller owns the
// record, and where a request passes NewSiteLog(...).get(), the record lives until the end of that
// AddItem statement and no longer.
std::unique_ptr<TSiteLog> NewSiteLog(int r3300Id, double at, const std::string &comment)
{
    auto log = TSiteLog::Create();
    log->SetR3300ID(r3300Id);
    log->SetTimestamp(TDateTime(at));
    log->SetLogType(ftcGeneral);
    log->SetComment(comment);
    log->EndUpdate();
    return log;
}

// The alarm commands and site logs against the running program, with this
// process's own access to its database for the records the suite stores.
class R3300AlarmCalls : public R3300HandlerCalls {
    // The two free functions reach the protected records and StoreRecords through this friendship.
    // The leading :: names the functions of the global namespace; without it the declarations
    // would mean new functions in the unnamed namespace and grant the real ones nothing.
    friend void ::R3300AlarmCallStore(TR3300HandlerWorld &world);
    friend void ::R3300AlarmCallCases(const TCallCaseContext &context, const TRunCallCases &run);

protected:
    static void SetUpTestSuite()
    {
        // The base set-up comes first because World() and its database parameters are used right
        // after it. StoreRecords comes last, as it writes through the access opened in between.
        R3300HandlerCalls::SetUpTestSuite();
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        StoreRecords(World());
    }

    // Through this process's database access, with the program running.
    static void StoreRecords(TR3300HandlerWorld &world)
    {
        // Stored returns the key of the new record, which the table later looks for in the reply
        // to RPC_GET_SITE_LOG_FAILURE_TYPES.
        FFailureType = Stored<TFailureType>([](TFailureType &type) {
            type.SetFailureName("Cracked case");
            type.SetLogType(ftcMonoblock);
        });
        // Emptied first so that a second call leaves two keys and not four. The order is relied
        // on: index 0 is the log at EarlyLog, index 1 the one at LateLog.
        FStoredLogs.clear();
        for (const double at : {EarlyLog, LateLog})
            FStoredLogs.push_back(Stored<TSiteLog>([&](TSiteLog &log) {
                // The stored logs belong to the second controller. The tests save theirs mostly
                // for R3300(), so a search there finds the log a test has saved and none of these.
                log.SetR3300ID(world.R3302());
                log.SetTimestamp(TDateTime(at));
                log.SetLogType(ftcGeneral);
                log.SetComment("stored at " + std::to_string(at));
            }));
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of the set-up: this process lets go of the database
        // before the base class ends its part.
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }

    // Every site log the database holds, one line each.
    static std::string StoredLogs()
    {
        // Tests take this text before and after their calls and compare the two. Since the key is
        // part of each line, a log that was deleted and saved again under a new key counts as a
        // change, even with the same time and comment.
        std::ostringstream text;
        TKroItemAccessLock access;
        TSiteLogs logs;
        access->GetInstances(logs);
        for (const TSiteLog *log : logs.Records())
            text << log->GetSiteLogID() << " " << log->GetR3300ID() << " " << log->GetTimestamp().Value << " "
                 << log->GetComment() << "\n";
        return text.str();
    }

    // The keys of the controller's logs the call finds between the times.
    static std::vector<int> LogsBetween(TCvClientConnection &client, int r3300Id, double from, double to)
    {
        // The search goes through the server's own call and not through the database, so it also
        // shows that a saved log can be found by a client. The request holds the controller, the
        // from-time and the to-time, in that order.
        TSiteLogs logs;
        client.Call(
            "RPC_GET_SITE_LOGS",
            [&](auto &w) {
                w.AddInteger(r3300Id);
                w.AddDateTime(TDateTime(from));
                w.AddDateTime(TDateTime(to));
            },
            [&](auto &r) { r.GetItems(logs); });
        std::vector<int> keys;
        for (const TSiteLog *log : logs.Records())
            keys.push_back(log->GetSiteLogID());
        // Sorted so that callers can compare with a list of keys whatever order the reply had.
        std::ranges::sort(keys);
        return keys;
    }

    // Static because the suite's static set-up fills them once for all its tests; inline lets them
    // be defined here in the class.
    static inline int FFailureType = 0;
    static inline std::vector<int> FStoredLogs;
};

// Every call of the family with well-typed parameters: each reply is read
// whole as the call table gives it, or is the error reply the server gives
// a call it has no effect for; each next call on the same connection is
// answered as its own.
} // namespace

// Gives code outside the suite the records that the table's rows expect. It opens no database
// access itself, so the caller must have done that, and it must run before R3300AlarmCallCases,
// which reads FStoredLogs[1].
void R3300AlarmCallStore(TR3300HandlerWorld &world)
{
    R3300AlarmCalls::StoreRecords(world);
}

// Builds the rows and passes them to run, which decides how they are sent and checked. Some rows
// capture locals of this function by reference, so run has to finish with them before it returns
// and must not keep copies for later.
void R3300AlarmCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    using TFixture = R3300AlarmCalls;
    const int r3300 = context.World.R3300();
    const int r3302 = context.World.R3302();
    // The number is captured by value, because the parameter is gone by the time the request is
    // written.
    const auto integer = [](int value) { return [value](auto &w) { w.AddInteger(value); }; };
    const auto boolean = [](auto &w) { w.AddBoolean(true); };
    const auto isTrue = [](auto &r) { EXPECT_TRUE(r.GetBoolean()); };

    // A row holds the call, its request, the check of its reply, a step to run afterwards and the
    // text of a refusal. Where the refusal is left out it is empty, which means that the call must
    // succeed. The key 987654 stands for a record that does not exist: clearing or deleting it
    // still answers True, while reading it gives a null item.
    const TCallCases cases = {
        {"RPC_REQUEST_EVENT_CACHE", boolean, isTrue, {}},
        {"RPC_GET_PRESENT_EVENTS", boolean,
         [](auto &r) {
             TCvEvents events;
             r.GetItems(events);
             EXPECT_EQ(events.Count(), 0);
         },
         {}},
        {"RPC_CLEARALARM_V2", integer(987654), isTrue, {}},
        {"RPC_ARCHIVEALARMS_V2", [](auto &w) { w.AddIntegers(ListOf({})); }, isTrue, {}},
        {"RPC_ARCHIVEALARMS_V2", [](auto &w) { w.AddIntegers(ListOf({987654, 987655})); }, isTrue, {}},
        {"RPC_DEFERALARM_V2", integer(987654), {}, {}, "RPC_DEFERALARM_V2 is not supported"},
        {"RPC_ARCHIVEENTIRESITE_V2", integer(r3300), {}, {}, "RPC_ARCHIVEENTIRESITE_V2 is not supported"},
        {"RPC_ARCHIVEAUTOCLEARED_V2", integer(r3300), {}, {}, "RPC_ARCHIVEAUTOCLEARED_V2 is not supported"},
        {"RPC_FORCEAUTOCLEAR", boolean, {}, {}, "RPC_FORCEAUTOCLEAR is not supported"},
        {"CLEAR_MONITOR_ALARMS", integer(r3300), {}, {}, "CLEAR_MONITOR_ALARMS is not supported"},
        {"RPC_COUNT_MONITOR_ALARMS", integer(r3300), {}, {}, "RPC_COUNT_MONITOR_ALARMS is not supported"},
        {"RPC_GET_SITE_LOG_FAILURE_TYPES", boolean,
         [](auto &r) {
             TFailureTypes types;
             r.GetItems(types);
             // The list may hold other failure types too, so the stored one is searched for by key
             // and name together, and the number of types is not checked.
             bool found = false;
             for (const TFailureType *type : types.Records())
                 found = found || (type->GetFailureTypeID() == TFixture::FFailureType &&
                                   type->GetFailureName() == "Cracked case");
             EXPECT_TRUE(found) << "the stored failure type is among them";
         },
         {}},
        {"RPC_GET_SITE_LOG", integer(TFixture::FStoredLogs[1]),
         [](auto &r) {
             const auto log = RecordAs<TSiteLog>(r.GetItem());
             EXPECT_EQ(log->GetSiteLogID(), TFixture::FStoredLogs[1]);
             // Compared within a millisecond, so that a small rounding of the time on its way
             // through the database and the reply does not fail the row.
             EXPECT_NEAR(log->GetTimestamp().Value, LateLog, Millisecond);
         },
         {}},
        {"RPC_GET_SITE_LOG", integer(987654), [](auto &r) { EXPECT_EQ(r.GetItem(), nullptr); }, {}},
        {"RPC_GET_SITE_LOGS",
         [&](auto &w) {
             // The window runs exactly from 46000.25 to 46002.5, the times of the two stored logs.
             // If either end were left out of the search, the count would be 1 and not 2.
             w.AddInteger(r3302);
             w.AddDateTime(TDateTime(EarlyLog));
             w.AddDateTime(TDateTime(LateLog));
         },
         [](auto &r) {
             TSiteLogs logs;
             r.GetItems(logs);
             EXPECT_EQ(logs.Count(), 2) << "both ends included";
         },
         {}},
        {"RPC_SAVE_SITE_LOG", [&](auto &w) { w.AddItem(NewSiteLog(r3300, EarlyLog, "table").get()); }, isTrue, {}},
        {"RPC_DELETE_SITE_LOG", integer(987654), isTrue, {}},
    };
    run(cases);
}

namespace {

TEST_F(R3300AlarmCalls, EveryCallIsAnsweredAsItsTableSays)
{
    const auto client = World().LogIn(World().Admin());
    const int r3300 = World().R3300();
    // Taken before any row runs, so that the last line can show that the whole table left the logs
    // as they were.
    const std::string before = StoredLogs();
    R3300AlarmCallCases({World(), *client}, [&](const TCallCases &cases) {
        for (const TCallCase &c : cases) {
            SCOPED_TRACE(c.Call);
            // Set in the reply callback, so a call that brings neither an error nor a reply is
            // noticed as well.
            bool replied = false;
            const std::optional<std::string> error = ErrorReply(*client, c.Call, c.Request, [&](auto &r) {
                if (c.Reply)
                    c.Reply(r);
                // Catches a reply with more parameters than the row has read, which the row's own
                // checks would pass over.
                EXPECT_EQ(r.ParamsRead(), r.ParamCount());
                replied = true;
            });
            if (c.Refusal.empty()) {
                // The message is evaluated only when the check fails, so the empty optional is not
                // dereferenced on success.
                EXPECT_FALSE(error.has_value()) << *error;
                EXPECT_TRUE(replied);
            } else {
                // Inside the callback this leaves the callback and not the test: the remaining
                // rows are skipped, but the checks after the table still run.
                ASSERT_TRUE(error.has_value()) << "answered instead of refused";
                EXPECT_THAT(*error, HasSubstr(c.Refusal));
                // For RPC_DEFERALARM_V2 the line looked for is "[RPC_DEFERALARM_V2] is not
                // supported; nothing changed". It is waited for, as the log may show it later than
                // the client gets the reply.
                const std::string line = std::string("[") + c.Call + "] is not supported; nothing changed";
                EXPECT_TRUE(WaitFor([&] { return World().Daemon().Log().find(line) != std::string::npos; },
                                    TR3300HandlerWorld::Limit))
                    << line;
            }
            // A further call on the same connection shows that the row left no unread or surplus
            // data in the stream.
            ExpectLegacyVersionInStep(*client, c.Call);
        }
    });
    // The one log saved by the table is the only change.
    const std::vector<int> saved = LogsBetween(*client, r3300, EarlyLog, EarlyLog);
    // The log was saved for R3300() at EarlyLog, and a window whose two ends are equal still
    // includes that time. The stored log of the same time belongs to the other controller and is
    // not counted.
    ASSERT_EQ(saved.size(), 1u);
    client->Call("RPC_DELETE_SITE_LOG", [&](auto &w) { w.AddInteger(saved[0]); }, [](auto &r) { r.GetBoolean(); });
    EXPECT_EQ(StoredLogs(), before);
}

// A log is saved new, found by the times around it (both ends included),
// read by its key, updated in place and deleted.
TEST_F(R3300AlarmCalls, SiteLogsAreSavedReadUpdatedAndDeleted)
{
    const auto client = World().LogIn(World().User());
    const int r3300 = World().R3300();
    // Away from EarlyLog and LateLog, so the windows around it meet no log but the one saved here.
    constexpr double at = 46100.5;
    client->Call("RPC_SAVE_SITE_LOG", [&](auto &w) { w.AddItem(NewSiteLog(r3300, at, "Replaced fan").get()); },
                 [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });

    const std::vector<int> found = LogsBetween(*client, r3300, at - 1, at);
    ASSERT_EQ(found.size(), 1u) << "a log at the to-time is included";
    const int key = found[0];
    EXPECT_GT(key, 0);
    struct TWindow {
        double From, To;
        bool Included;
    };
    // With the log at 46100.5, the first two windows touch it with one end or both and must find
    // it. The last two stop a millisecond before it or start a millisecond after it and must find
    // nothing.
    for (const TWindow window : {TWindow{at, at + 1, true}, TWindow{at, at, true},
                                 TWindow{at - 1, at - Millisecond, false}, TWindow{at + Millisecond, at + 1, false}}) {
        SCOPED_TRACE(std::to_string(window.From) + " .. " + std::to_string(window.To));
        EXPECT_EQ(LogsBetween(*client, r3300, window.From, window.To),
                  window.Included ? std::vector<int>{key} : std::vector<int>{});
    }
    EXPECT_TRUE(LogsBetween(*client, World().R3302(), at - 1, at + 1).empty()) << "another controller's window";

    // Kept outside the callback because the record is changed and sent back in a later call.
    std::unique_ptr<TSiteLog> read;
    client->Call("RPC_GET_SITE_LOG", [&](auto &w) { w.AddInteger(key); },
                 [&](auto &r) { read = RecordAs<TSiteLog>(r.GetItem()); });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetComment(), "Replaced fan");
    EXPECT_EQ(read->GetR3300ID(), r3300);

    {
        // The braces end the update before the record is sent. The record keeps the key it was
        // read with, which is why the save changes the stored log and adds no second one.
        TItemUpdate bracket(*read);
        read->SetComment("Replaced fan and filter");
    }
    client->Call("RPC_SAVE_SITE_LOG", [&](auto &w) { w.AddItem(read.get()); },
                 [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    EXPECT_EQ(LogsBetween(*client, r3300, at - 1, at + 1), std::vector<int>{key}) << "updated, not added";
    client->Call("RPC_GET_SITE_LOG", [&](auto &w) { w.AddInteger(key); },
                 [&](auto &r) { EXPECT_EQ(RecordAs<TSiteLog>(r.GetItem())->GetComment(), "Replaced fan and filter"); });

    client->Call("RPC_DELETE_SITE_LOG", [&](auto &w) { w.AddInteger(key); },
                 [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
    EXPECT_TRUE(LogsBetween(*client, r3300, at - 1, at + 1).empty());
    client->Call("RPC_GET_SITE_LOG", [&](auto &w) { w.AddInteger(key); },
                 [](auto &r) { EXPECT_EQ(r.GetItem(), nullptr); });
}

// A parameter of another type than the call reads fails the call with the
// reader's error before any work: no log changes and the connection goes on.
TEST_F(R3300AlarmCalls, AWronglyTypedParameterGetsTheReadersErrorAndChangesNothing)
{
    // An Admin is used so that a refusal for lack of rights cannot hide the reader's error.
    const auto client = World().LogIn(World().Admin());
    // The wrong parameter stands in different places: RPC_GET_SITE_LOGS gets two good ones before
    // the text that should be a time. RPC_DEFERALARM_V2 is a call without support, and its row
    // shows that the parameter is read before that answer is given.
    const struct {
        const char *Call;
        TRequest Request;
    } calls[] = {
        {"RPC_SAVE_SITE_LOG", [](auto &w) { w.AddInteger(1); }},
        {"RPC_DELETE_SITE_LOG", [](auto &w) { w.AddParam("x"); }},
        {"RPC_DELETE_SITE_LOG", [](auto &w) { w.AddItem(NewSiteLog(1, EarlyLog, "").get()); }},
        {"RPC_GET_SITE_LOGS",
         [&](auto &w) {
             w.AddInteger(World().R3302());
             w.AddDateTime(TDateTime(EarlyLog));
             w.AddParam("later");
         }},
        {"RPC_CLEARALARM_V2", [](auto &w) { w.AddParam("x"); }},
        {"RPC_ARCHIVEALARMS_V2", [](auto &w) { w.AddInteger(3); }},
        {"RPC_DEFERALARM_V2", [](auto &w) { w.AddParam("x"); }},
    };
    const std::string before = StoredLogs();
    for (const auto &call : calls) {
        SCOPED_TRACE(call.Call);
        const std::optional<std::string> error = ErrorReply(*client, call.Call, call.Request);
        ASSERT_TRUE(error.has_value());
        EXPECT_THAT(*error, ::testing::StartsWith("Velto error: ")) << *error;
        EXPECT_THAT(*error, ::testing::Not(HasSubstr("not supported")));
        EXPECT_THAT(*error, ::testing::Not(HasSubstr("Access denied")));
        ExpectLegacyVersionInStep(*client, call.Call);
    }
    EXPECT_EQ(StoredLogs(), before);
}

// Writing site logs takes its own rights: a Guest is refused and nothing
// changes; the seeded User level holds both; an Admin passes. Reading them
// is a right of its own as well, which the Guest lacks.
TEST_F(R3300AlarmCalls, SiteLogWritesPassByTheCallersRights)
{
    // Refers to the world's user without copying it, which holds as long as the world outlives the
    // loop.
    struct TCaller {
        const TDaemonUser &User;
        bool Passes;
    };
    for (const TCaller caller : {TCaller{World().Guest(), false}, TCaller{World().User(), true},
                                 TCaller{World().Admin(), true}}) {
        SCOPED_TRACE(caller.User.Name);
        const auto client = World().LogIn(caller.User);
        constexpr double at = 46200.5;
        const std::string before = StoredLogs();
        // Both calls are sent before any result is judged, so the same requests serve the refused
        // caller and the passing ones.
        const std::optional<std::string> saveError = ErrorReply(
            *client, "RPC_SAVE_SITE_LOG",
            [&](auto &w) { w.AddItem(NewSiteLog(World().R3300(), at, "by " + caller.User.Name).get()); },
            [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        ExpectLegacyVersionInStep(*client, "RPC_SAVE_SITE_LOG");
        const std::optional<std::string> deleteError = ErrorReply(
            *client, "RPC_DELETE_SITE_LOG", [&](auto &w) { w.AddInteger(FStoredLogs[0]); },
            [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        ExpectLegacyVersionInStep(*client, "RPC_DELETE_SITE_LOG");
        if (!caller.Passes) {
            // The whole optional is compared, so a call that was answered without an error fails
            // here too.
            EXPECT_EQ(saveError, std::optional<std::string>("Access denied: RPC_SAVE_SITE_LOG"));
            EXPECT_EQ(deleteError, std::optional<std::string>("Access denied: RPC_DELETE_SITE_LOG"));
            EXPECT_EQ(StoredLogs(), before);
            // The window holds the stored log at EarlyLog, so there is something to find and the
            // refusal does not come from an empty result.
            EXPECT_EQ(ErrorReply(*client, "RPC_GET_SITE_LOGS",
                                 [](auto &w) {
                                     w.AddInteger(World().R3302());
                                     w.AddDateTime(TDateTime(EarlyLog));
                                     w.AddDateTime(TDateTime(EarlyLog));
                                 }),
                      std::optional<std::string>("Access denied: RPC_GET_SITE_LOGS"));
            continue;
        }
        EXPECT_FALSE(saveError.has_value()) << *saveError;
        EXPECT_FALSE(deleteError.has_value()) << *deleteError;
        const std::vector<int> saved = LogsBetween(*client, World().R3300(), at, at);
        ASSERT_EQ(saved.size(), 1u);
        client->Call("RPC_DELETE_SITE_LOG", [&](auto &w) { w.AddInteger(saved[0]); },
                     [](auto &r) { r.GetBoolean(); });
        // The deleted stored log comes back for the next caller.
        FStoredLogs[0] = Stored<TSiteLog>([&](TSiteLog &log) {
            log.SetR3300ID(World().R3302());
            log.SetTimestamp(TDateTime(EarlyLog));
            log.SetLogType(ftcGeneral);
            log.SetComment("stored again");
        });
    }
}

// With the alarm manager running: a clear of an active R3300 alarm is
// accepted at once, the controller then gets the clear write for the
// alarm's index, and the clients are pushed the event's pending state.
class R3300AlarmClears : public ::testing::Test {
protected:
    static constexpr int Slave = TR3300HandlerWorld::R3300Slave;

    static void SetUpTestSuite()
    {
        // A world of its own, because the setting is given when the world is made and the other
        // suite runs without it.
        FWorld = std::make_unique<TR3300HandlerWorld>(
            std::vector<TServerDaemon::TSetting>{{"AUTO CLEAR", "ENABLED", "Yes"}});
        // The detail is set before index 3 becomes active, so the server cannot find the alarm
        // active while its detail is still missing.
        FWorld->R3300Simulator().SetAlarmDetail(
            Slave, 3,
            TR3300Simulator::TAlarmDetailSlot{
                .Category = 1, .Location = 2, .String = 1, .Time = "2026-11-30 08:15:00", .MBNum1 = 4, .MBNum2 = 4});
        FWorld->R3300Simulator().SetActiveAlarms(Slave, {3});
    }
    static void TearDownTestSuite() { FWorld.reset(); }

    static TR3300HandlerWorld &World() { return *FWorld; }

    static inline std::unique_ptr<TR3300HandlerWorld> FWorld;
};

// Whether an alarm document pushed to the connection has carried the event
// in the mode.
bool EventInMode(const TPushedNotifications &pushed, int eventId, const std::string &mode)
{
    for (const auto &[name, data] : pushed.Received()) {
        if (name != "MLEVENT_PUSH_CLIENT_INIT")
            continue;
        // With exceptions switched off, text that is no valid JSON gives a discarded value. It
        // contains no "alarms", so the next check passes over it.
        const nlohmann::json document = nlohmann::json::parse(data, nullptr, false);
        if (!document.contains("alarms"))
            continue;
        // Position 2 of an alarm's array is compared with the event's key and position 9 with the
        // mode. The size is checked first because reading past the end of a constant array is
        // undefined; ten elements are the least that will do. The mode must match with its
        // trailing blanks, as in "P  ".
        for (const nlohmann::json &element : document["alarms"])
            if (element.is_array() && element.size() > 9 && element[2] == eventId && element[9] == mode)
                return true;
    }
    return false;
}

TEST_F(R3300AlarmClears, ClearingAnActiveAlarmWritesTheClearAndPushesItsPendingState)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    const auto client = World().LogIn(World().User());
    // The manager holds the alarm under its stored event's key.
    int key = 0;
    // Polled until the server lists exactly one event, since it needs time to read the alarm from
    // the simulator. The key is set anew in each round and stays 0 until then.
    ASSERT_TRUE(WaitFor([&] {
        TCvEvents events;
        client->Call(
            "GETCURRENTALARMS", [&](auto &w) { w.AddInteger(World().R3300()); },
            [&](auto &r) { r.GetItems(events); });
        key = events.Count() == 1 ? events.GetItem(0)->GetEventID() : 0;
        return key > 0;
    }, TR3300HandlerWorld::Limit));
    // The listening connection is opened before the clear is sent, so that the push cannot come
    // before anyone listens.
    TPushedNotifications pushed(World().LogIn(World().User(), true));
    simulator.AlarmClears(true);

    client->Call("RPC_CLEARALARM_V2", [&](auto &w) { w.AddInteger(key); },
                 [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });

    // The call answers before the controller is written to, so the write is waited for. The
    // indexes must be exactly {3}; a clear that named further alarms would not count.
    EXPECT_TRUE(WaitFor([&] {
        for (const TR3300Simulator::TAlarmClear &clear : simulator.AlarmClears())
            if (clear.Slave == Slave && clear.Indexes() == std::vector<int>{3})
                return true;
        return false;
    }, TR3300HandlerWorld::Limit)) << "the clear of index 3 reached the controller";
    EXPECT_TRUE(WaitFor([&] { return EventInMode(pushed, key, "P  "); }, TR3300HandlerWorld::Limit))
        << "the pending state pushed";
}

} // namespace
