/*
 * Sends the schedule, log file and communication statistics calls to a running server and compares
 * the replies with what the database, the job manager, the switches and the notifications then
 * show. Calls without a reply are followed by one that has a reply on the same connection: if that
 * answer is right, nothing stray was sent and the earlier call has been dealt with. Work that the
 * job manager does in its own time is polled for, while time itself moves only through the fake
 * clock. The second fixture adds a Guest and a User to check which level may make which call, and
 * that a refused call leaves the state alone.
 */
#include "server/calls/tests/DiagnosticsCallsFixture.h"

#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "model/settings/uVeltoLogItem.h"
#include "protocol/uCvCallTable.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uRPCLogFileHandler.h"
#include "server/calls/uRPCScheduleHandler.h"
#include "server/calls/uRPCSiteCommStatsHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

using namespace model;
using namespace protocol;
using namespace server;

namespace {

// Date-times travel and are stored to a fraction of a millisecond.
constexpr double Millisecond = 1.0 / 86400000;

TIntegerList KeyList(int key)
{
    TIntegerList list;
    list.Add(key);
    return list;
}

// Every call of the three handlers, sent as the call table says with
// well-typed parameters; the replies are read whole, and after each call the
// next one is answered as its own.
TEST_F(DiagnosticsCalls, EveryCallIsAnsweredAsTheCallTableSays)
{
    // Two jobs, because one gets a new priority and the other is deleted. A deleted job stays
    // listed, so the count is 2 after every case.
    const int first = QueueDownload(Counted, 1);
    const int second = QueueDownload(Counted, 2);
    // Gives RPC_STOP_STATUSREADING something to remove; on an empty queue its check would pass
    // without the call doing anything.
    Jobs().NewStatusItem(Counted);
    ASSERT_EQ(Jobs().ReadingStatusQueue().GetCount(), 1);
    auto notifications = Notifications(FAdmin.Name, FAdmin.Password);
    // Waits for the client and the listener both to be connected, or the event of the last case
    // could be sent before anyone listens.
    ASSERT_TRUE(FServer.WaitForConnectionCount(2, Limit));
    const TDateTime today = Now();
    // Filled in by the check after the first case and read by later ones. The lambdas capture it
    // by reference, so they see the stored key and not this 0.
    int saved = 0;

    struct TCase {
        const char *Call;
        // Left empty for a call without parameters.
        std::function<void(TCvParamWIndyCompression &)> Request;
        // Reads the reply; nullptr for a call without one.
        std::function<void(TCvParamRIndyCompression &)> Reply;
        // Checks what the call did.
        std::function<void()> After;
    };
    // The order matters. The planner event is saved, then fetched, looked up and deleted under the
    // same key, and the next key must be greater than it. The statistics are read before the two
    // reset calls, which clear them.
    const TCase cases[] = {
        {"RPC_SAVEVPEVENTS",
         [&](auto &w) {
             TvpEventItems list;
             list.InsertItem(PlannerEvent(5, today, "battery check"));
             w.AddItems(list);
         },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         [&] {
             TIntegerList stored;
             // Reads past the calls, straight from the database. The window reaches a day to
             // either side of the event's start, so exactly one key is expected.
             FEngine.Events().GetVpEventIDsByResourceID(stored, 5, today - 1.0, today + 1.0);
             // On failure this leaves only the lambda; saved stays 0 and the cases that need the
             // key fail as well.
             ASSERT_EQ(stored.Count(), 1);
             saved = stored.Get(0);
         }},
        {"RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS", [](auto &w) { w.AddInteger(Counted); },
         [](auto &r) { EXPECT_EQ(r.GetInteger(), 2); }, {}},
        {"RPC_GETMEMORYDOWNLOADMANAGERITEMS", [](auto &w) { w.AddDateTime(TDateTime()); },
         [&](auto &r) {
             TCvMemoryDownloadQueueItems jobs;
             r.GetItems(jobs);
             EXPECT_EQ(jobs.Count(), 2);
             // The reply ends with the server's time, which a client sends back as the start of
             // its next listing. The fake clock stands still in this test, so only rounding can
             // make a difference.
             EXPECT_NEAR(r.GetDateTime().Value, Now().Value, Millisecond);
         },
         {}},
        {"RPC_UPDATE_MEMORYDOWNLOAD_ITEM",
         [&](auto &w) {
             TCvMemoryDownloadQueueItems jobs;
             TCvMemoryDownloadQueueItem *job = jobs.Add();
             // Only the key and the new priority are set. The call has no reply, so the check
             // afterwards polls the job until the priority is 3.
             job->SetPrimaryKey(first);
             job->SetPriority(3);
             job->EndUpdate();
             w.AddItems(jobs);
         },
         nullptr, [&] { EXPECT_TRUE(WaitFor([&] { return Listed(first).Priority == 3; })); }},
        {"RPC_DELETE_MEMORYDOWNLOAD_ITEM",
         [&](auto &w) {
             TCvMemoryDownloadQueueItems jobs;
             // Deleting puts the job into state 2 and does not take it off the list.
             jobs.Add()->SetPrimaryKey(second);
             jobs.GetItem(0)->EndUpdate();
             w.AddItems(jobs);
         },
         nullptr, [&] { EXPECT_TRUE(WaitFor([&] { return Listed(second).State == 2; })); }},
        {"RPC_GET_MEMORYDOWNLOAD_KEYS", [](auto &w) { w.AddBoolean(true); },
         [&](auto &r) {
             TIntegerList keys;
             r.GetIntegers(keys);
             const std::vector<int> listed = Values(keys);
             // The job deleted just before is still among the keys. Sets are compared, so the
             // order of the keys plays no part.
             EXPECT_EQ(std::set<int>(listed.begin(), listed.end()), (std::set<int>{first, second}));
         },
         {}},
        {"RPC_GETVPEVENTSBYID", [&](auto &w) { w.AddIntegers(KeyList(saved)); },
         [&](auto &r) {
             TvpEventItems events;
             r.GetItems(events);
             ASSERT_EQ(events.Count(), 1);
             EXPECT_EQ(events.GetItem(0)->GetvpEventItemID(), saved);
             EXPECT_EQ(events.GetItem(0)->GetDescription(), "battery check");
         },
         {}},
        {"RPC_GETVPEVENTIDSBYRESOURCEID",
         [&](auto &w) {
             w.AddInteger(5);
             w.AddDateTime(today - 1.0);
             w.AddDateTime(today + 1.0);
         },
         [&](auto &r) {
             TIntegerList keys;
             r.GetIntegers(keys);
             EXPECT_EQ(Values(keys), std::vector<int>{saved});
         },
         {}},
        {"RPC_DELETEVPEVENTS",
         [&](auto &w) {
             TvpEventItems list;
             auto event = PlannerEvent(5, today, "battery check");
             // A newly made event has no key of its own; the stored one tells the server which row
             // to delete.
             event->SetPrimaryKey(saved);
             list.InsertItem(std::move(event));
             w.AddItems(list);
         },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }, [] { EXPECT_EQ(Committed(&TvpEventItem::StaticClass()), 0); }},
        {"RPC_GETNEXTID", [](auto &w) { w.AddParam("TvpEventItem"); },
         [&](auto &r) { EXPECT_GT(r.GetInteger(), saved); }, {}},
        {"RPC_STOP_STATUSREADING", {}, nullptr,
         [this] { EXPECT_TRUE(WaitFor([this] { return Jobs().ReadingStatusQueue().GetCount() == 0; })); }},
        {"RPC_GET_R3302_DATABASE_SUMMARY_TIMESTAMPS",
         [&](auto &w) {
             w.AddInteger(Counted);
             w.AddDateTime(today - 30.0);
             w.AddDateTime(today);
         },
         [](auto &r) {
             TR3302DownloadSummaryInfoes none;
             r.GetItems(none);
             EXPECT_EQ(none.Count(), 0);
         },
         {}},
        {"RPC_GET_R3302_MONITOR_SUMMARY_TIMESTAMPS",
         [&](auto &w) {
             w.AddInteger(Counted);
             w.AddDateTime(today - 30.0);
             w.AddDateTime(today);
         },
         [](auto &r) {
             TR3302DownloadSummaryInfoes none;
             r.GetItems(none);
             EXPECT_EQ(none.Count(), 0);
         },
         {}},
        {"RPC_VIEWSERVERLOGFILE", {},
         [](auto &r) {
             TVeltoLogItems none;
             r.GetItems(none);
             EXPECT_EQ(none.Count(), 0);
         },
         {}},
        {"RPC_SETLOGGINGFLAG",
         [](auto &w) {
             // The switch stays on for the rest of this test and is put back by the fixture's
             // guard.
             w.AddParam("LOG_CONNECT");
             w.AddBoolean(true);
         },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }, [] { EXPECT_TRUE(ServerParameters().Log.LogConnect); }},
        {"RPC_SITECONNSTATS_ALL", [](auto &w) { w.AddBoolean(false); },
         [](auto &r) {
             TSiteCommStatses stats;
             r.GetItems(stats);
             // Only Counted has a stored row, so the list of all controllers has one entry.
             ASSERT_EQ(stats.Count(), 1);
             EXPECT_EQ(stats.GetItem(0)->GetR3300ID(), Counted);
             EXPECT_EQ(stats.GetItem(0)->GetCountModBusReads(), 250);
         },
         {}},
        {"RPC_SITECONNSTATS_TIMEOUTCOUNT", [](auto &w) { w.AddInteger(Counted); },
         [](auto &r) { EXPECT_EQ(r.GetInteger(), 3); }, {}},
        {"RPC_SITECONNSTATS_BAUDRATE", [](auto &w) { w.AddInteger(Counted); },
         [](auto &r) { EXPECT_EQ(r.GetInteger(), 19200); }, {}},
        {"RPC_SITECONNSTATS_MODBUSERRORS", [](auto &w) { w.AddInteger(Counted); },
         [](auto &r) { EXPECT_EQ(r.GetInteger(), 4); }, {}},
        {"RPC_SITECONNSTATS_LASTTIMEOUT", [](auto &w) { w.AddInteger(Counted); },
         [&](auto &r) { EXPECT_NEAR(r.GetDateTime().Value, FStatsStart.Value + 0.25, Millisecond); }, {}},
        {"RPC_SITECONNSTATS_LASTSUCCESS", [](auto &w) { w.AddInteger(Counted); },
         [&](auto &r) { EXPECT_NEAR(r.GetDateTime().Value, FStatsStart.Value + 0.5, Millisecond); }, {}},
        {"RPC_SITECONNSTATS_UPDATEVERSION", [](auto &w) { w.AddInteger(Counted); },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         [] {
             // A recorded action reads as its name, a colon and the controller, here 77. It shows
             // that the call reached the common action queue with the right controller.
             EXPECT_EQ(TRecordedActions::Taken(),
                       std::vector<std::string>{"ACTION_GET_MONITOR_FIRMWARE_VERSION:77"});
         }},
        {"RPC_SITECONNSTATS_RESETSITE", [](auto &w) { w.AddInteger(Counted); },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         [this] {
             // Asks the manager directly: the count drops from 3 to 0 and the time of the last
             // success goes back to the empty date-time.
             EXPECT_EQ(FServices.CommStats().GetSiteConnectionTimeouts(Counted), 0);
             EXPECT_EQ(FServices.CommStats().GetSiteConnectionLastSuccess(Counted), TDateTime());
         }},
        {"RPC_SITECONNSTATS_RESETALL", {}, nullptr,
         [&] { EXPECT_TRUE(notifications->WaitFor("MLEVENT_COMMSTATUPDATE")); }},
    };

    // The table holds every name the three classes answer, once.
    std::multiset<std::string> listed, tested;
    // Each class gives its names as one string, which is split here. Multisets keep duplicates, so
    // a case written twice fails just like a missing one.
    for (const std::string &messages : {TRPCScheduleHandler::Messages(), TRPCLogFileHandler::Messages(),
                                        TRPCSiteCommStatsHandler::Messages()})
        for (const std::string &name : TCvHandlerClasses::SplitMessages(messages))
            listed.insert(name);
    for (const TCase &c : cases)
        tested.insert(c.Call);
    // A call added to one of the three classes fails here until it gets a case above.
    EXPECT_EQ(tested, listed);

    RunCallCases(*FClient, cases, [&](const TCase &c) {
        if (c.After)
            c.After();
        // In step: the next call's reply is its own.
        EXPECT_EQ(CountJobs(*FClient, Counted), 2);
    });
    EXPECT_EQ(TLogCapture::Containing("Velto error").size(), 0u);
}

// A call without reply sends nothing also when it fails, so the client's
// next call reads its own reply; what the failed call would have changed
// stays as it was.
TEST_F(DiagnosticsCalls, OneWayCallsThatFailSendNothingAndChangeNothing)
{
    const int job = QueueDownload(Counted, 1);
    const TListedJob before = Listed(job);
    // Each request has the wrong type: a number or a text where a list of jobs belongs, and a
    // single planner event in place of jobs.
    const struct {
        const char *Call;
        std::function<void(TCvParamWIndyCompression &)> Request;
    } cases[] = {
        {"RPC_UPDATE_MEMORYDOWNLOAD_ITEM", [](auto &w) { w.AddInteger(3); }},
        {"RPC_DELETE_MEMORYDOWNLOAD_ITEM", [](auto &w) { w.AddParam("all of them"); }},
        {"RPC_DELETE_MEMORYDOWNLOAD_ITEM", [](auto &w) { w.AddItem(PlannerEvent(5, Now(), "not a job").get()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Call);
        // The delete call appears twice, so without clearing, its second round would find two log
        // lines instead of one.
        TLogCapture::Clear();
        FClient->Call(c.Call, c.Request);
        // The answer 1 is this call's own, and it arrives only after the failed call has been
        // handled, so the log can be read at once.
        EXPECT_EQ(CountJobs(*FClient, Counted), 1);
        // With no reply to carry it, the failure shows only as one log line that names the call.
        EXPECT_EQ(TLogCapture::Containing(std::string("[") + c.Call + "] ").size(), 1u);
        // State and priority are what a delete or an update would have changed.
        const TListedJob after = Listed(job);
        EXPECT_EQ(after.State, before.State);
        EXPECT_EQ(after.Priority, before.Priority);
    }
}

TEST_F(DiagnosticsCalls, ANewKeyIsRefusedForAnUnknownClassOrAWronglyTypedNameAndNoKeyIsUsedUp)
{
    // The two refused requests lie between this key and the last one. If this is 41, the last must
    // be 42; 43 would mean that a refusal had used up a key.
    const int key = NextID(*FClient, "TvpEventItem");
    ASSERT_GT(key, 0);
    EXPECT_EQ(ErrorOf([&] { NextID(*FClient, "TNoSuchRecord"); }), "Velto error: Class TNoSuchRecord not found");
    const std::string typed = ErrorOf([&] {
        FClient->Call("RPC_GETNEXTID", [](auto &w) { w.AddInteger(42); }, [](auto &r) { r.GetInteger(); });
    });
    // Only the prefix is compared, because the rest of the text depends on how the type mismatch
    // is worded.
    EXPECT_TRUE(typed.starts_with("Velto error: ")) << typed;
    EXPECT_EQ(NextID(*FClient, "TvpEventItem"), key + 1);
}

TEST_F(DiagnosticsCalls, AListingSinceTheLastOneShowsOnlyTheJobsChangedInBetween)
{
    // Sends the time it is given and overwrites it with the time in the reply, so calling it again
    // with the same variable continues where the last listing ended.
    const auto listing = [&](TDateTime &since) {
        TCvMemoryDownloadQueueItems jobs;
        FClient->Call(
            "RPC_GETMEMORYDOWNLOADMANAGERITEMS", [&](auto &w) { w.AddDateTime(since); },
            [&](TCvParamRIndyCompression &r) {
                r.GetItems(jobs);
                since = r.GetDateTime();
            });
        std::set<int> keys;
        for (const TCvMemoryDownloadQueueItem *job : jobs.Records())
            keys.insert(job->GetCvMemoryDownloadQueueItemID());
        return keys;
    };
    const int first = QueueDownload(Counted, 1);
    // The clock moves a second between each queueing and listing, so that no two share a time. The
    // first job is queued at second 0 and listed at 1, the second is queued at 2 and listed at 3,
    // and the listing at 4 finds nothing new.
    FClock.Advance(1s);
    // The empty date-time lies before any job, so the first listing shows them all.
    TDateTime since;
    EXPECT_EQ(listing(since), std::set<int>{first});
    EXPECT_NEAR(since.Value, Now().Value, Millisecond);

    FClock.Advance(1s);
    const int second = QueueDownload(Uncounted, 1);
    FClock.Advance(1s);
    EXPECT_EQ(listing(since), std::set<int>{second});
    FClock.Advance(1s);
    EXPECT_EQ(listing(since), std::set<int>{});
}

TEST_F(DiagnosticsCalls, SavingNoPlannerEventsStoresAndPostsNothing)
{
    const auto SaveList = [&](const TvpEventItems &list) {
        bool answer = false;
        FClient->Call(
            "RPC_SAVEVPEVENTS", [&](auto &w) { w.AddItems(list); },
            [&](TCvParamRIndyCompression &r) { answer = r.GetBoolean(); });
        return answer;
    };
    auto notifications = Notifications(FAdmin.Name, FAdmin.Password);
    // The listener must be connected before the first save, or an event wrongly sent for the empty
    // list would go unseen.
    ASSERT_TRUE(FServer.WaitForConnectionCount(2, Limit));
    TvpEventItems none;
    // An empty list is no error: the answer is true although nothing is stored.
    EXPECT_TRUE(SaveList(none));
    EXPECT_EQ(Committed(&TvpEventItem::StaticClass()), 0);

    // One entry is announced once; the empty list before it was not.
    TvpEventItems one;
    one.InsertItem(PlannerEvent(5, Now() + 3.0, "load test"));
    EXPECT_TRUE(SaveList(one));
    ASSERT_TRUE(notifications->WaitFor("MLEVENT_VPEVENTREFRESH"));
    EXPECT_EQ(Committed(&TvpEventItem::StaticClass()), 1);
    // A later message shows that nothing else was on its way.
    FServer.TransmitRemoteEvent("MLEVENT_TESTLOCALMESSAGE", "");
    ASSERT_TRUE(notifications->WaitFor("MLEVENT_TESTLOCALMESSAGE"));
    // A count of 2 would mean that the empty list had been announced too.
    EXPECT_EQ(notifications->Count("MLEVENT_VPEVENTREFRESH"), 1u);
}

TEST_F(DiagnosticsCalls, LoggingSwitchesChangeTheRunningServerWhateverTheLetterCase)
{
    TServerParameters &p = ServerParameters();
    const struct {
        const char *Name;
        // Points at the live setting, so the loop reads what the server uses and not a copy.
        const std::atomic<bool> *Flag;
    } cases[] = {
        {"log_debug", &p.Log.LogDebug},
        {"Auto_Clear_Logging", &p.AutoClear.Logging},
        {"SHUTDOWN_LOGGING", &p.Log.LogShutdown},
        {"detail_response_time_logging", &p.Log.LogDetailsResponseTime},
        {"rt_optimized", &p.Monitor.RealTimeOptimizedRead},
        {"LOG_MEMORIES", &p.Log.LogMemories},
        {"log_dashboard", &p.Log.LogDashboard},
        {"log_socket", &p.Log.LogSocket},
        {"Log_Connect", &p.Log.LogConnect},
        {"log_connect_mgr", &p.Log.LogConnectMgr},
        {"LOG_CONNECT_MGR_TICK", &p.Log.LogConnectMgrTick},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The switches are put back after each round, so each value is set from the same starting
        // state, and one of the two differs from it whatever that state is.
        for (const bool value : {true, false, true}) {
            const TSwitches before = Switches();
            EXPECT_TRUE(SetLoggingFlag(*FClient, c.Name, value));
            EXPECT_EQ(c.Flag->load(), value);
            // No other switch moved.
            RestoreSwitches(before);
        }
    }

    // This switch has no flag to point at, so its effect is read from the text of GetCallStack().
    EXPECT_TRUE(SetLoggingFlag(*FClient, "get_call_stack_enabled", true));
    EXPECT_NE(GetCallStack(), "GetCallStack not enabled");
    EXPECT_TRUE(SetLoggingFlag(*FClient, "GET_CALL_STACK_ENABLED", false));
    EXPECT_EQ(GetCallStack(), "GetCallStack not enabled");

    // Accepted or unknown, these change nothing.
    const TSwitches before = Switches();
    // Accepted with true, yet the comparison at the end shows that none of the recorded switches
    // moved.
    EXPECT_TRUE(SetLoggingFlag(*FClient, "suspend_alarms", true));
    // Names must match as a whole: an added letter, a space for the underscore and an empty name
    // are all answered with false.
    for (const char *unknown : {"LOG_SOCKETS", "LOG SOCKET", "", "LOG_EXCEPTION"}) {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(SetLoggingFlag(*FClient, unknown, true));
    }
    EXPECT_EQ(Switches(), before);
}

// The test call keeps its caller waiting ten seconds by the process's clock,
// whatever the value; the other connections are served meanwhile.
TEST_F(DiagnosticsCalls, TheTimeOutTestAnswersTrueAfterTenSecondsByTheClock)
{
    for (const bool value : {false, true}) {
        SCOPED_TRACE(value);
        // The call holds up its own connection, so it gets a separate one and FClient stays free
        // to show that others are served.
        auto waiting = LogIn(FServer, FAdmin.Name, FAdmin.Password);
        // Well within the ten seconds a steady wait would take.
        waiting->SetReadTimeout(5s);
        const TSwitches before = Switches();
        // Otherwise the second round would find the first round's log line and move the clock
        // before its own call had begun to wait.
        TLogCapture::Clear();
        // Runs on another thread because the call blocks until this one has moved the clock.
        auto answer = std::async(std::launch::async, [&] { return SetLoggingFlag(*waiting, "rpc_timeout", value); });
        // The clock may only move once the server has begun its wait; time added earlier would not
        // count towards the ten seconds.
        ASSERT_TRUE(TLogCapture::WaitFor("RPC_TIMEOUT: answering in 10000 ms"));
        FClock.Advance(TRPCLogFileHandler::TimeoutTestWait - 1ms);
        // After 9999 ms of fake time there must be no answer yet. The 300 ms are real time, in
        // which an answer sent too early would arrive.
        EXPECT_EQ(answer.wait_for(300ms), std::future_status::timeout);
        EXPECT_EQ(CountJobs(*FClient, Counted), 0);
        // The last millisecond completes the ten seconds and releases the call.
        FClock.Advance(1ms);
        EXPECT_TRUE(answer.get());
        EXPECT_EQ(Switches(), before);
    }
}

TEST_F(DiagnosticsCalls, AControllerWithoutStatisticsAnswersTheNoRecordValues)
{
    for (const char *call :
         {"RPC_SITECONNSTATS_TIMEOUTCOUNT", "RPC_SITECONNSTATS_BAUDRATE", "RPC_SITECONNSTATS_MODBUSERRORS"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(StatisticsCount(*FClient, call, Uncounted), NoStatistics);
        // Checks the other side too: the stored 3, 19200 and 4 must not be mistaken for the value
        // that means no record.
        EXPECT_NE(StatisticsCount(*FClient, call, Counted), NoStatistics);
    }
    for (const char *call : {"RPC_SITECONNSTATS_LASTTIMEOUT", "RPC_SITECONNSTATS_LASTSUCCESS"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(StatisticsTime(*FClient, call, Uncounted), TDateTime());
        EXPECT_NE(StatisticsTime(*FClient, call, Counted), TDateTime());
    }
}

} // namespace

namespace {

// Who may switch the server's logging, delete queued downloads and reset
// communication statistics: the rows each follow the seeded right of the
// same meaning, the logging switches the administrator alone.
class DiagnosticsAuthorization : public DiagnosticsCalls {
protected:
    // The statistics as stored at the start, in the manager again.
    void RestoreStatistics()
    {
        // The manager is closed first so that it drops the figures it holds; the next use opens it
        // on the changed row. Only the time-out count is put back, as it is the one figure these
        // tests read.
        FServices.CloseCommStats();
        Change<TSiteCommStats>(Counted, [](TSiteCommStats &stats) { stats.SetCountConnTimeout(3); });
        ASSERT_EQ(FServices.CommStats().GetSiteConnectionTimeouts(Counted), 3);
    }

    // Added while the fixture is constructed, so both users exist before SetUp() runs.
    TTestUser FGuest = AddUser("visitor", "Guest", "V1sit-pw");
    TTestUser FWorker = AddUser("worker", "User", "W0rk-pw");
};

TEST_F(DiagnosticsAuthorization, EachRowRefusesTheLevelsWithoutItsRight)
{
    const struct {
        const char *Label;
        std::string Login, Password;
        bool Logging, Deleting, Resetting;
    } callers[] = {
        {"a Guest", "visitor", FGuest.Password, false, false, false},
        {"a User", "worker", FWorker.Password, false, true, true},
        {"the administrator", FAdmin.Name, FAdmin.Password, true, true, true},
    };
    // Each caller queues another memory, 1, 2 and 3, since the jobs of the callers before it are
    // still listed.
    int memory = 0;
    for (const auto &caller : callers) {
        SCOPED_TRACE(caller.Label);
        RestoreStatistics();
        const int job = QueueDownload(Counted, ++memory);
        auto client = LogIn(FServer, caller.Login, caller.Password);
        // Cleared after the login, so the refusals counted at the end of the round are those of
        // this caller alone.
        TLogCapture::Clear();

        // Gives the error text to expect, which is empty when the call is allowed.
        const auto refusal = [](bool allowed, const char *call) {
            return allowed ? std::string() : std::string("Access denied: ") + call;
        };
        EXPECT_EQ(ErrorOf([&] { SetLoggingFlag(*client, "LOG_SOCKET", true); }),
                  refusal(caller.Logging, "RPC_SETLOGGINGFLAG"));
        EXPECT_EQ(ServerParameters().Log.LogSocket.load(), caller.Logging);
        // Switched off directly for the next caller; left on by one caller, it would look as if
        // the next one's refused call had worked.
        ServerParameters().Log.LogSocket = false;

        EXPECT_EQ(ErrorOf([&] {
                      client->Call("RPC_SITECONNSTATS_RESETSITE", [](auto &w) { w.AddInteger(Counted); },
                                   [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
                  }),
                  refusal(caller.Resetting, "RPC_SITECONNSTATS_RESETSITE"));
        EXPECT_EQ(FServices.CommStats().GetSiteConnectionTimeouts(Counted), caller.Resetting ? 0 : 3);
        // Back to 3, so that the effect of the next call is seen apart from this one's.
        RestoreStatistics();

        // Without reply: a refusal sends nothing; the next reply is the next call's own.
        client->Call("RPC_SITECONNSTATS_RESETALL");
        // No job belongs to this controller, so 0 is the right answer. Once it is here the reset
        // has been carried out or refused, and the count can be read without waiting.
        EXPECT_EQ(CountJobs(*client, Uncounted), 0);
        EXPECT_EQ(FServices.CommStats().GetSiteConnectionTimeouts(Counted), caller.Resetting ? 0 : 3);

        client->Call("RPC_DELETE_MEMORYDOWNLOAD_ITEM", [&](auto &w) {
            TCvMemoryDownloadQueueItems jobs;
            jobs.Add()->SetPrimaryKey(job);
            jobs.GetItem(0)->EndUpdate();
            w.AddItems(jobs);
        });
        EXPECT_EQ(CountJobs(*client, Uncounted), 0);
        // An allowed deletion is carried out by the job manager later and is polled for. A refused
        // one must leave the job in state 0.
        if (caller.Deleting)
            EXPECT_TRUE(WaitFor([&] { return Listed(job).State == 2; }));
        else
            EXPECT_EQ(Listed(job).State, 0);
        // The reset right counts twice because two reset calls were made. That makes 1 + 2 + 1 = 4
        // refusals for the Guest, 1 for the User and 0 for the administrator.
        EXPECT_EQ(TLogCapture::Containing("refused for").size(),
                  std::size_t{!caller.Logging} + 2 * std::size_t{!caller.Resetting} + std::size_t{!caller.Deleting});
    }
}

// The log files are served by the server's own handler; their row stands
// beside the logging switches'.
TEST_F(DiagnosticsAuthorization, OnlyTheAdministratorListsAndFetchesLogFiles)
{
    // Asks the policy directly and sends no call, so no log file is needed. A refusal comes back
    // as its text, and permission as no value.
    for (const char *call : {"RPC_LIST_LOG_FILES", "RPC_FETCH_LOG_FILE"}) {
        SCOPED_TRACE(call);
        for (const TTestUser *user : {&FGuest, &FWorker})
            EXPECT_EQ(FServer.Policy().Check(call, AsConnectionUser(*user), &FEngine, nullptr),
                      std::string("Access denied: ") + call);
        EXPECT_EQ(FServer.Policy().Check(call, AsConnectionUser(FAdmin), &FEngine, nullptr), std::nullopt);
    }
}

} // namespace
