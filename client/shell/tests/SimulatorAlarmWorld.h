#pragma once

#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uR3300Simulator.h"

#include <vector>

using namespace server;

// What the alarm views' suites on the kit's world share: the alarm
// manager's settings and the R3300 simulator's one alarm.
namespace simulatoralarm {

// The detail slot of the R3300 simulator's alarm: string 1, block 4.
inline constexpr int AlarmSlot = 3;

// The alarm manager on; a cleared alarm is pending for a second, then
// lowered.
inline std::vector<TServerDaemon::TSetting> AlarmManagerSettings()
{
    return {{"AUTO CLEAR", "ENABLED", "Yes"},
            {"AUTO CLEAR", "AUTO_CLEAR_PENDING_DURATION", "1"},
            {"AUTO CLEAR", "AUTO_CLEAR_PENDING_INTERVAL", "1"}};
}

// Fills the alarm's detail slot (once per world).
inline void FillAlarmSlot(TR3300HandlerWorld &world)
{
    world.R3300Simulator().SetAlarmDetail(
        TR3300HandlerWorld::R3300Slave, AlarmSlot,
        TR3300Simulator::TAlarmDetailSlot{
            .Category = 1, .Location = 2, .String = 1, .Time = "2026-11-30 08:15:00", .MBNum1 = 4, .MBNum2 = 4});
}

// Raises the alarm again, in place of any others of the slave.
inline void RaiseAlarm(TR3300HandlerWorld &world)
{
    world.R3300Simulator().SetActiveAlarms(TR3300HandlerWorld::R3300Slave, {AlarmSlot});
}

} // namespace simulatoralarm
