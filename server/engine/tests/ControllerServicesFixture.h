#pragma once

#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "server/controllers/tests/R3300PoolSettings.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3300/uModBTransports.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerServices.h"
#include "server/actions/uCvActionQueue.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// The services' job manager as the engine's tests run it: active with a
// pool limit of 0, so that no job thread starts and the jobs wait in its
// listing for the test to read. Closed with the fixture. Mixed into a
// fixture after the base that opens the scratch database and holds the
// services, which it borrows.
class EngineJobManager {
protected:
    explicit EngineJobManager(TServerServices &services) : FJobServices(services) {}
    ~EngineJobManager() { FJobServices.CloseJobs(); }

    // A new job manager over an empty stored queue.
    void StartJobManager()
    {
        FJobServices.CloseJobs();
        {
            TKroItemAccessLock access;
            access->ExecSQLUpdate("DELETE FROM " +
                                  access->ClassNameToTable(&TCvMemoryDownloadQueueItem::StaticClass()));
        }
        TCvJobManager &jobs = FJobServices.Jobs();
        TCvJobManagerOptions options;
        options.CacheRefresh = std::chrono::milliseconds(0);
        jobs.SetOptions(options);
        jobs.SetMaxThreadCount(0);
        jobs.SetActive(true);
        EXPECT_TRUE(WaitFor([&] { return jobs.Active(); }));
    }

    // The listed jobs, each as `describe` makes it of the record, in the
    // order they were handed in, once the scheduling thread has merged every
    // request made before the call.
    template <typename TDescribe>
    auto ListedJobs(TDescribe describe)
    {
        TCvJobManager &jobs = FJobServices.Jobs();
        const std::int64_t now = jobs.CycleCount();
        EXPECT_TRUE(WaitFor([&] { return jobs.CycleCount() >= now + 2; }));
        TCvMemoryDownloadQueueItems items;
        TDateTime since;
        jobs.AssignCurrentQueueItems(items, since);
        std::vector<const TCvMemoryDownloadQueueItem *> listed;
        for (const TCvMemoryDownloadQueueItem *job : items.Records())
            listed.push_back(job);
        std::ranges::sort(listed, {}, [](const TCvMemoryDownloadQueueItem *job) {
            return job->GetCvMemoryDownloadQueueItemID();
        });
        std::vector<std::invoke_result_t<TDescribe, const TCvMemoryDownloadQueueItem &>> described;
        for (const TCvMemoryDownloadQueueItem *job : listed)
            described.push_back(describe(*job));
        return described;
    }

    TServerServices &FJobServices;
};

// The server's controller services over the scratch database: the ModBus
// transports, both connection pools (the R3300's with the tests' settings),
// the job manager started, and a common action queue whose actions the
// fixture registers. Mixed into a fixture after the base that opens the
// database and holds the services, which it borrows; everything is taken
// down again before the database goes.
class EngineControllerServices : protected EngineJobManager {
protected:
    explicit EngineControllerServices(TServerServices &services) : EngineJobManager(services)
    {
        RegisterModBTransports();
        UseTestR3300Pool(services);
        services.SetR3302PoolClass([](const TServerServices &services) {
            TR3302LinkSettings link;
            link.VeltoVersion = "1.0.0";
            return std::make_unique<TR3302ConnectionMgr>(services, link);
        });
        StartJobManager();
        FQueue = std::make_unique<TCvActionQueue>(services);
        SetCommonActionQueue(FQueue.get());
    }
    ~EngineControllerServices()
    {
        // The queue goes first: its thread may be running an action that
        // uses the services below.
        SetCommonActionQueue(nullptr);
        FQueue.reset();
        // The jobs go before the pools they borrow connections of.
        FJobServices.CloseJobs();
        FJobServices.CloseR3302Pool();
        FJobServices.CloseR3300Pool();
        UnRegisterModBTransports();
    }

    std::unique_ptr<TCvActionQueue> FQueue;
};
