/*
 * Watches the free space of the program folder, switching logging off when it runs low and back on
 * when it returns. Two thresholds keep the state from flickering: one triggers, the other clears,
 * and between them nothing changes. The first low finding only stops the logging; a later one
 * raises an alarm if none is open. Open alarms are read from the database on each run, while the
 * first-finding mark lives in a state object shared between actions.
 */
#include "server/actions/uCvActionDiskSpace.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uVeltoConstants.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uMeasurementBasics.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>
#include <utility>

namespace server {

namespace {

constexpr int LowDiskSpaceEventType = 1012;
constexpr int EveryMonitorType = -2;

// Both logs are switched together; the check at the end of DoTryAction treats either one being off
// as logging being off.
void SetLogSwitches(bool enabled)
{
    VeltoLogSetEnabled(enabled);
    KroLogSetEnabled(enabled);
}

// The event waits in "L  " until the watch clears it.
void RaiseLowDiskSpace(const TServerServices &services)
{
    TCvEvents events;
    auto &event = static_cast<TCvEvent &>(*events.Add(&TCvEvent::StaticClass()));
    {
        // The inner block closes the bracket before the event is handed to the alarm manager.
        TItemUpdate bracket(event, false);
        event.SetR3300ID(0);
        event.SetEventTypeID(LowDiskSpaceEventType);
        event.SetEventTime(Now());
        // A new event holds 0 in its limits, which reads as a real limit.
        event.SetReadingLimitLow(NoMeasurementValue);
        event.SetReadingLimitHigh(NoMeasurementValue);
    }
    services.Alarms().SaveNewEventsInState(events, std::string(EventStateL));
}

} // namespace

std::uint64_t FreeBytesOfFolder(const std::string &folder)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        throw EOSError("Cannot read the free space of " + folder + ": " + std::strerror(errno));
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Widening before the
    // multiplication keeps large disks from overflowing a narrower type.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

TCvActionDiskSpaceOptions DiskSpaceOptionsFromServerParameters(const TServerParameters &parameters)
{
    // One state for the whole process: with a state per action, each new action would take its low
    // finding for the first and raise no alarm.
    static const auto processState = std::make_shared<TDiskSpaceWatchState>();
    TCvActionDiskSpaceOptions options;
    options.ThresholdTriggerMB = parameters.DiskSpace.DiskSpaceThresholdTrigger;
    options.ThresholdClearMB = parameters.DiskSpace.DiskSpaceThresholdClear;
    // The folder is copied into the function, which therefore does not depend on the parameters
    // staying alive.
    options.FreeBytes = [folder = parameters.ProgramFolder] { return FreeBytesOfFolder(folder); };
    options.State = processState;
    return options;
}

TCvActionDiskSpace::TCvActionDiskSpace(const TServerServices &services, TCvActionDiskSpaceOptions options)
    : TCvActionControllerFlag(GetActionIdentifier()), FServices(services), FOptions(std::move(options)),
      FOwnEngine(std::make_unique<TVeltoServerEngine>(services))
{
}

// Defined here because unique_ptr needs the complete engine type to delete it.
TCvActionDiskSpace::~TCvActionDiskSpace() = default;

void TCvActionDiskSpace::DoTryAction()
{
    // Whole megabytes, rounded down: 1,073,741,823 bytes count as 1023. If the read raises,
    // neither the switches nor the alarms have been touched.
    const std::uint64_t freeMB = FOptions.FreeBytes() / 1024 / 1024;
    Log("[DiskSpace]Running Action", ltDebug);

    TIntegerList keys;
    FOwnEngine->Events().GetEventKeysForEventState(0, LowDiskSpaceEventType, keys, EveryMonitorType, std::string(EventStateL));
    TCvEvents alarms;
    FOwnEngine->Events().GetEventsByID(keys, alarms, true);

    Log("[DiskSpace]Space=" + std::to_string(freeMB) + " MB. Threshold=" + std::to_string(FOptions.ThresholdTriggerMB),
        ltDebug);
    // The free space is unsigned and the safe comparison keeps a negative threshold negative,
    // instead of turning it into a huge number.
    const bool low = std::cmp_less_equal(freeMB, FOptions.ThresholdTriggerMB);
    const bool regained = std::cmp_greater_equal(freeMB, FOptions.ThresholdClearMB);
    TDiskSpaceWatchState &state = *FOptions.State;
    // With a trigger of 500 and a clear level of 1000, a first run at 400 stops logging and a
    // second raises the alarm. A run at 700 changes nothing, and one at 1000 clears the alarm and
    // restores logging.
    if (low) {
        if (state.FirstFinding) {
            state.FirstFinding = false;
            SetLogSwitches(false);
        } else if (alarms.IsEmpty()) {
            SetLogSwitches(false);
            RaiseLowDiskSpace(FServices);
            Log("[DiskSpace]Disabled logging, raised alarm", ltDebug);
        }
    }

    // This list was read before any alarm was raised above, so a new alarm is first seen here on
    // the next run.
    if (!alarms.IsEmpty()) {
        Log("[DiskSpace]Event Count=" + std::to_string(alarms.Count()), ltDebug);
        if (regained) {
            // Logging comes back before the alarms are cleared, so the messages of that step can
            // be written.
            SetLogSwitches(true);
            FServices.Alarms().TransitionAlarmsToAutoCleared(alarms);
            Log("[DiskSpace]Renabled Logging. Auto Cleared event.", ltDebug);
        }
    } else if (regained && !(VeltoLogEnabled() && KroLogEnabled())) {
        // The first low finding raises no alarm, so no alarm's clearing
        // would bring logging back once space is regained.
        SetLogSwitches(true);
        Log("[DiskSpace]Renabled Logging.", ltDebug);
    }
}

} // namespace server
