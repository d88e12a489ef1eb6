#pragma once

#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "testing/uStoredRecord.h"
#include "server/scheduler/tests/ScheduleTesting.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"

#include <functional>
#include <memory>
#include <string>

using namespace model;
using namespace server;

// A scratch database of the whole schema with the direct-SQL path, a
// controller registry made afresh over it, the fake clock and the test's
// scheduler. Schedules made in a test body go before all of them. The
// services are over the process's settings, or over those given, which must
// outlive the fixture.
class ScheduleDatabase : public EngineDataDatabase {
protected:
    explicit ScheduleDatabase(TDateTime start, const TServerParameters &settings = ServerParameters())
        : EngineDataDatabase(TScratchDatabase::TKind::Embedded, settings), FClock(start)
    {
    }

    // A stored controller on a settings record of its own, of model 1
    // (R3300) or 2 (R3302); `fill` sets more of the controller. Answers its
    // key.
    static int AddController(const std::string &siteName, bool commsEnabled, int model = 1,
                             const std::function<void(TCvR3300 &)> &fill = {})
    {
        const int connection = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost("10.0.0.1");
            info.SetPort(10001);
            info.SetEnabled(commsEnabled);
            info.SetMonitorType(model);
        });
        return Stored<TCvR3300>([&](TCvR3300 &r3300) {
            r3300.SetSiteName(siteName);
            r3300.SetConnectionInfoID(connection);
            r3300.SetModBusAddress(247);
            r3300.SetConnectionEnabled(commsEnabled);
            r3300.SetMonitorType(model);
            if (fill)
                fill(r3300);
        });
    }

    // The controller as stored.
    static std::unique_ptr<TCvR3300> StoredR3300(int key) { return Loaded<TCvR3300>(key); }

    // The services of the fixture's engine, which the schedules share.
    const TServerServices &Services() const { return FEngine.Services(); }

    TFakeClock FClock;
    TTestScheduler FScheduler;
    TQueuedActions FQueued;
};
