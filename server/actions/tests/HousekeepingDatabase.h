#pragma once

#include "model/events/uCvEvent.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/engine/tests/EngineOperations.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uFakeClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace model;
using namespace server;

// A scratch database on which the alarm manager's coordinating thread saves
// the events handed over to it (no alarm family threads), a fake clock and
// the bus's messages.
class HousekeepingDatabase : public EngineOperations {
protected:
    static constexpr auto Start = std::chrono::sys_days{std::chrono::year{2024} / 7 / 1} + std::chrono::hours(10);

    HousekeepingDatabase()
    {
        TCvAlarmMgrOptions options;
        options.Monitor.PassSleep = std::chrono::milliseconds(5);
        FServices.ConfigureAlarms(std::move(options));
        FServices.Alarms();
    }
    ~HousekeepingDatabase() override
    {
        // Before the clock goes: the manager's thread reads it.
        FServices.CloseAlarms();
    }

    // Waits until the alarm manager has saved what was handed over before
    // the call: two passes, so that the last began after it.
    void Saved()
    {
        TCvAlarmMgrMonitorThread &monitor = FServices.Alarms().Monitor();
        const int target = monitor.Passes() + 2;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (monitor.Passes() < target) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the alarm manager stands still";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The stored events of the type with their states, in key order.
    void StoredEvents(int eventTypeId, TCvEvents &events)
    {
        TIntegerList keys;
        FEngine.Events().GetEventKeysForEventState(-2, eventTypeId, keys, -2, "ALL");
        TIntegerList sorted;
        for (const int key : Sorted(keys))
            sorted.Add(key);
        FEngine.Events().GetEventsByID(sorted, events, true);
    }

    TFakeClock FClock{std::chrono::system_clock::time_point(Start)};
};
