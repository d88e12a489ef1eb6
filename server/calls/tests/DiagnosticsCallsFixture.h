/*
 * Sets up a server whose state a test can view from two sides: through calls sent by a client, and
 * directly in the job manager, the statistics and the switches. SetUp() closes both managers,
 * stores one controller's figures and only then uses the managers again, so they work from what
 * was stored. The static call helpers send one call and copy its reply into a local, while
 * QueueDownload() and Listed() ask the job manager itself. The switches and the common action
 * queue belong to the process, so the destructor and the switch guard undo what a test did to
 * them.
 */
#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uvpEventItem.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/sites/uSiteCommStats.h"
#include "server/calls/tests/HandlerCallsFixture.h"
#include "testing/uStoredRecord.h"
#include "server/jobs/tests/ListedJob.h"
#include "server/jobs/uCvJobManager.h"
#include "server/actions/tests/RecordedActions.h"
#include "server/state/uCommStatMgr.h"
#include "server/actions/uCvActionQueue.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

// The server's call server over a seeded scratch database with the
// process's job manager (active, with a pool limit of 0, so that queued
// downloads stay waiting and listed), the communication statistics manager,
// a common action queue, and the fake clock. The run-time switches the
// calls change are put back afterwards.
class DiagnosticsCalls : public HandlerCallsFixture {
protected:
    // A controller with stored statistics, and one with none.
    static constexpr int Counted = 77;
    static constexpr int Uncounted = 78;
    // The count calls answer this value for Uncounted, so it must differ from the figures stored
    // for Counted.
    static constexpr int NoStatistics = TCommStatMgr::NoRecord;

    DiagnosticsCalls() : FClock(EncodeDateTime(2025, 6, 10, 9, 30, 0, 0))
    {
        TRecordedActions::Register({"ACTION_GET_MONITOR_FIRMWARE_VERSION"});
        // The record is static, so actions taken in an earlier test of the same process would
        // otherwise still be in Taken().
        TRecordedActions::Clear();
        SetCommonActionQueue(&FActions);
    }

    // The body runs before FActions is destroyed, so the process does not keep a pointer to a
    // queue that is gone.
    ~DiagnosticsCalls() override { SetCommonActionQueue(nullptr); }

    void SetUp() override
    {
        // Both managers are closed before the row is stored; a statistics manager already open
        // would go on with the figures it holds. RestoreStatistics() depends on the same order.
        FServices.CloseJobs();
        FServices.CloseCommStats();
        FStatsStart = Now() - 1.0;
        ::Stored<TSiteCommStats>([&](TSiteCommStats &stats) {
            // The figures 4, 3, 250 and 19200 all differ, so a call that answers the wrong field
            // is noticed.
            stats.SetSiteCommStatsID(Counted);
            stats.SetR3300ID(Counted);
            stats.SetCountModbusError(4);
            stats.SetCountConnTimeout(3);
            stats.SetCountModBusReads(250);
            stats.SetBaudRate(19200);
            stats.SetLastReset(FStatsStart);
            // Date-times count in days: the last time-out is 6 hours after the reset (0.25) and
            // the last success 12 hours after it (0.5), both still before the clock's present.
            stats.SetLastTimeout(FStatsStart + 0.25);
            stats.SetLastSuccessfulCon(FStatsStart + 0.5);
        });
        TCvJobManagerOptions options;
        options.CacheRefresh = 0ms;
        options.ShutdownWait = 10s;
        TCvJobManager &jobs = FServices.Jobs();
        jobs.SetOptions(options);
        jobs.SetThreadPollInterval(0);
        jobs.SetMaxThreadCount(0);
        jobs.SetActive(true);
        // A failed assertion ends SetUp() here and the test body is skipped, but TearDown() still
        // runs.
        ASSERT_TRUE(WaitFor([&] { return jobs.Active(); }));
        HandlerCallsFixture::SetUp();
    }

    void TearDown() override
    {
        // The order is client, server, managers: the calls use the managers, so those are closed
        // only after the server has been switched off.
        FClient.reset();
        FServer.SetActive(false);
        FServices.CloseJobs();
        FServices.CloseCommStats();
    }

    TCvJobManager &Jobs() const { return FServices.Jobs(); }

    // Queues a download of the controller's memory and waits until it is listed.
    int QueueDownload(int r3300, int memory) const
    {
        // The new job is recognised by the list growing by exactly one, so nothing else may queue
        // a job meanwhile. With one job listed before, the wait ends at two.
        const std::size_t before = ListedJobs(Jobs()).size();
        Jobs().NewDownloadItem(r3300, 1, 0, TDateTime(), false, memory, 0);
        int job = 0;
        EXPECT_TRUE(WaitFor([&] {
            const std::vector<TListedJob> listed = ListedJobs(Jobs());
            if (listed.size() != before + 1)
                return false;
            // Relies on the newest job being listed last.
            job = listed.back().Job;
            return true;
        }));
        // Still 0 if the wait ran out; the failure is recorded, but the test goes on.
        return job;
    }

    TListedJob Listed(int job) const
    {
        for (const TListedJob &listed : ListedJobs(Jobs()))
            if (listed.Job == job)
                return listed;
        // The failure is not fatal, so the caller goes on with a default-made job.
        ADD_FAILURE() << "job " << job << " is not listed";
        return {};
    }

    // A planner event of the resource starting at the time.
    static std::unique_ptr<TvpEventItem> PlannerEvent(int resource, TDateTime start, const std::string &description)
    {
        auto event = TvpEventItem::Create();
        event->SetResourceID(resource);
        event->SetStartTime(start);
        // One twenty-fourth of a day, so the event lasts an hour.
        event->SetEndTime(start + 1.0 / 24);
        event->SetDescription(description);
        event->EndUpdate();
        return event;
    }

    // The count RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS answers.
    static int CountJobs(TCvClientConnection &client, int r3300)
    {
        // Starts at -1 because 0 is a genuine answer; -1 left over means that no reply was read.
        int count = -1;
        client.Call(
            "RPC_COUNT_MEMORY_DOWNLOAD_MANAGER_ITEMS", [&](auto &w) { w.AddInteger(r3300); },
            [&](TCvParamRIndyCompression &r) { count = r.GetInteger(); });
        return count;
    }

    // The key RPC_GETNEXTID answers for the class name.
    static int NextID(TCvClientConnection &client, const std::string &className)
    {
        int key = 0;
        client.Call(
            "RPC_GETNEXTID", [&](auto &w) { w.AddParam(className); },
            [&](TCvParamRIndyCompression &r) { key = r.GetInteger(); });
        return key;
    }

    // The answer of RPC_SETLOGGINGFLAG.
    static bool SetLoggingFlag(TCvClientConnection &client, const std::string &name, bool value)
    {
        bool answer = false;
        client.Call(
            "RPC_SETLOGGINGFLAG",
            [&](auto &w) {
                w.AddParam(name);
                w.AddBoolean(value);
            },
            [&](TCvParamRIndyCompression &r) { answer = r.GetBoolean(); });
        return answer;
    }

    // The integer a statistics call answers for the controller.
    static int StatisticsCount(TCvClientConnection &client, std::string_view call, int r3300)
    {
        int value = 0;
        client.Call(
            call, [&](auto &w) { w.AddInteger(r3300); }, [&](TCvParamRIndyCompression &r) { value = r.GetInteger(); });
        return value;
    }

    static TDateTime StatisticsTime(TCvClientConnection &client, std::string_view call, int r3300)
    {
        TDateTime value;
        client.Call(
            call, [&](auto &w) { w.AddInteger(r3300); }, [&](TCvParamRIndyCompression &r) { value = r.GetDateTime(); });
        return value;
    }

    // Every switch the logging call may change, as the process holds them.
    struct TSwitches {
        // Switches() fills these by position, so the order here must match the order of its list.
        // A new switch also needs a line in RestoreSwitches().
        bool LogDebug, AutoClearLogging, LogShutdown, LogDetailsResponseTime, RealTimeOptimizedRead, LogMemories,
            LogDashboard, LogSocket, LogConnect, LogConnectMgr, LogConnectMgrTick;
        bool CallStack;
        bool operator==(const TSwitches &) const = default;
    };

    // Copies the flags into plain values, so a later change to the server leaves the copy alone.
    // The call stack setting is not read from a flag but told from the text GetCallStack() gives
    // when it is off.
    static TSwitches Switches()
    {
        TServerParameters &p = ServerParameters();
        return {p.Log.LogDebug,
                p.AutoClear.Logging,
                p.Log.LogShutdown,
                p.Log.LogDetailsResponseTime,
                p.Monitor.RealTimeOptimizedRead,
                p.Log.LogMemories,
                p.Log.LogDashboard,
                p.Log.LogSocket,
                p.Log.LogConnect,
                p.Log.LogConnectMgr,
                p.Log.LogConnectMgrTick,
                GetCallStack() != "GetCallStack not enabled"};
    }

    static void RestoreSwitches(const TSwitches &s)
    {
        TServerParameters &p = ServerParameters();
        p.Log.LogDebug = s.LogDebug;
        p.AutoClear.Logging = s.AutoClearLogging;
        p.Log.LogShutdown = s.LogShutdown;
        p.Log.LogDetailsResponseTime = s.LogDetailsResponseTime;
        p.Monitor.RealTimeOptimizedRead = s.RealTimeOptimizedRead;
        p.Log.LogMemories = s.LogMemories;
        p.Log.LogDashboard = s.LogDashboard;
        p.Log.LogSocket = s.LogSocket;
        p.Log.LogConnect = s.LogConnect;
        p.Log.LogConnectMgr = s.LogConnectMgr;
        p.Log.LogConnectMgrTick = s.LogConnectMgrTick;
        SetCallStackMethod(s.CallStack ? 1 : 0);
    }

    // Declared first, so the clock is in place before the other members are built and outlives
    // them.
    TFakeClock FClock;
    TDateTime FStatsStart;
    TCvActionQueue FActions{FServices};
    // Put back when the test ends.
    struct TSwitchGuard {
        // Taken while the fixture is constructed, before SetUp() and the test body can move a
        // switch, and written back after TearDown().
        const TSwitches Saved = Switches();
        ~TSwitchGuard() { RestoreSwitches(Saved); }
    } FSwitchGuard;
};
