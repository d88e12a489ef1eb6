#pragma once

#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/controllers/tests/R3300PoolSettings.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3300/uMemoryDownloadReaders.h"
#include "server/controllers/r3300/uModBTransports.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/jobs/tests/ListedJob.h"
#include "server/jobs/uCvJobManager.h"
#include "server/jobs/uMemoryDownloadWorkerThread.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uCommStatMgr.h"
#include "server/state/uStatusCache.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

using namespace std::chrono_literals;

// Rows of the record class's table that the database refuses while the
// object lives: a CHECK constraint that every new or changed row must meet.
class TRefusedRows {
public:
    // `allowed` is SQL over the table's columns, which `column` names from
    // the class's fields.
    TRefusedRows(TItemClass itemClass, const std::string &allowed) : FTable(Table(itemClass))
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate("ALTER TABLE " + FTable + " ADD CONSTRAINT " + Constraint + " CHECK (" + allowed + ")");
    }
    ~TRefusedRows()
    {
        TKroItemAccessLock access;
        access->ExecSQLUpdate("ALTER TABLE " + FTable + " DROP CONSTRAINT " + Constraint);
    }
    TRefusedRows(const TRefusedRows &) = delete;
    TRefusedRows &operator=(const TRefusedRows &) = delete;

    static std::string Column(TItemClass itemClass, std::string_view field)
    {
        TKroItemAccessLock access;
        return access->PropertyNameToField(itemClass, field);
    }

    static std::string Table(TItemClass itemClass)
    {
        TKroItemAccessLock access;
        return access->ClassNameToTable(itemClass);
    }

private:
    static constexpr const char *Constraint = "TEST_REFUSED_ROWS";

    const std::string FTable;
};

// A scratch database with an R3300 on the simulator (its own loopback
// address, slave 247, site name "North" on both sides) and an R3302 in the
// registry; the connection pool, the device-input store, the direct SQL
// path, an alarm manager without family threads, the fake clock, and a job
// manager whose download jobs run in the memory-download worker.
class DownloadWorker : public R3300Registry {
protected:
    static constexpr int Slave = 247;
    static constexpr int String = 1;

    DownloadWorker()
    {
        RegisterModBTransports();
        RegisterMemoryDownloadReaders();
        FLink = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost(FAddress.Text());
            info.SetPort(FSimulator.Port());
            info.SetEnabled(true);
            info.SetMonitorType(1);
            info.SetTimeOut(500);
        });
        FR3300 = AddR3300("North", FLink, Slave);
        FR3302 = AddR3300("South", AddSocket(FAddress.Text(), true, 2));
        FSimulator.SetVersionInfo(Slave, "3.0.0", "5.4.2");
        FSimulator.SetSiteName(Slave, "North");
        UseTestR3300Pool(FServices);
        const TFbConnectionParams &params = FDatabase.Database().Params();
        FServices.Database().Init(params.Database, params.User, params.Password);
        TCvAlarmMgrOptions alarms;
        alarms.Monitor.PassSleep = 5ms;
        FServices.ConfigureAlarms(std::move(alarms));
        FOptions.Exports.LogFolder = FFolder / "LOG";
        FOptions.Exports.ExportRoot = FFolder / "Exports";
        FOptions.DownloadsFolder = (FFolder / "Downloads").string();
        FOptions.LogMemories = &FLogMemories;
        FOptions.LogMapping = &FLogMapping;
        FOptions.InputRetryPause = 1ms;
        FOptions.AfterStorePause = 1ms;
        FOptions.LegacyMonoblockPause = 1ms;
        FOptions.MonoblockPause = 0ms;
    }

    ~DownloadWorker() override
    {
        FManager.reset();
        RegisterMemoryDownloadThreadClass(nullptr);
        // The alarm threads and the pool's connections go before the
        // transports and readers they use.
        FServices.CloseAlarms();
        FServices.CloseR3300Pool();
        UnRegisterMemoryDownloadReaders();
        UnRegisterModBTransports();
    }

    // A job manager whose download jobs run in workers with FOptions as they
    // are now; jobs handed back for a retry are ready again once the clock
    // has moved on by more than a second.
    TCvJobManager &Start()
    {
        RegisterMemoryDownloadWorker(FOptions);
        TCvJobManagerOptions options;
        options.CacheRefresh = 0ms;
        options.ShutdownWait = 20s;
        FManager = std::make_unique<TCvJobManager>(FServices, options);
        FManager->SetThreadPollInterval(0);
        FManager->SetMaxThreadCount(5);
        FManager->SetActive(true);
        EXPECT_TRUE(WaitFor([&] { return FManager->Active(); }));
        return *FManager;
    }

    TCvJobManager &Manager() { return *FManager; }

    void Request(int type, int r3300 = 0, bool deleteAfter = false, int memory = 0, int string = String)
    {
        FManager->NewDownloadItem(r3300 == 0 ? FR3300 : r3300, string, type, TDateTime(), deleteAfter, memory, 1);
    }

    std::vector<TListedJob> Listing() { return ListedJobs(*FManager); }

    // The one queued job, once one more worker has ended and the job is in
    // the state (2 done, 0 waiting); nothing after 30 s.
    std::optional<TListedJob> Outcome(int state)
    {
        std::optional<TListedJob> found;
        const bool arrived = WaitFor(
            [&] {
                if (WorkersEnded() <= FWorkersSeen || FManager->GetActiveThreadCount() != 0)
                    return false;
                const std::vector<TListedJob> jobs = Listing();
                if (jobs.size() != 1 || jobs[0].State != state)
                    return false;
                found = jobs[0];
                return true;
            },
            30s);
        FWorkersSeen = WorkersEnded();
        return arrived ? found : std::nullopt;
    }

    // Workers that have ended since the log was last cleared.
    static std::size_t WorkersEnded() { return Logged("---> CALLER: *Download"); }

    // Forgets the log, and with it the workers seen.
    void ClearLog()
    {
        FLog.Clear();
        FWorkersSeen = 0;
    }

    // Runs the waiting job again: its retry interval has passed.
    std::optional<TListedJob> Retried(int state)
    {
        FClock.Advance(2s);
        return Outcome(state);
    }

    static std::size_t Logged(const std::string &text) { return TLogCapture::Containing(text).size(); }

    TFakeClock FClock{EncodeDateTime(2024, 3, 1, 12, 0, 0, 0)};
    TLogCapture FLog;
    TTempFolder FFolder;
    std::atomic<bool> FLogMemories{false};
    std::atomic<bool> FLogMapping{false};
    TLoopbackAddress FAddress{{}};
    TR3300Simulator FSimulator{{.Address = FAddress.Text()}};
    int FLink = 0;
    int FR3300 = 0;
    int FR3302 = 0;
    TMemoryDownloadWorkerOptions FOptions;
    std::size_t FWorkersSeen = 0;
    std::unique_ptr<TCvJobManager> FManager;
};
