/*
 * Compares a controller's clock with the time it should show and corrects it when the drift is too
 * large. DoTryAction passes through a series of early exits (communication, registry entry, time
 * window, sync switches, drift) before SetClock writes the time, waits and reads it back. Both an
 * exception and a wrong read-back end in RaiseTimeSyncEvent, which saves an alarm event through
 * the alarm manager.
 */
#include "server/actions/uCvActionMonitorTimeSync.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "model/events/uCvEvent.h"
#include "model/sites/uCvR3300.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/actions/uCvActionQueue.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <cmath>
#include <cstdlib>
#include <thread>

namespace server {

namespace {

using namespace std::chrono_literals;

constexpr int EventTypeTimeSyncError = 1011;
// A new event holds 0 in its reading limits, which reads as a real limit.
constexpr double NoLimit = -1000000;

std::string Text(TDateTime value)
{
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

std::int64_t Milliseconds(double days)
{
    // Rounding comes before the whole-number divisions below, because a difference of exactly one
    // minute may be held as a fraction slightly under it and would otherwise count as 0 minutes.
    return std::llround(days * MSecsPerDay);
}

std::int64_t MillisecondOfDay(TDateTime value)
{
    return Milliseconds(value.Value - std::floor(value.Value));
}

// Whole minutes or seconds from one to the other, either way round.
std::int64_t MinutesBetween(TDateTime a, TDateTime b)
{
    // Cut off, not rounded: 119999 ms is 1 minute and 120000 ms is 2. With a MaxDrift of 1, a
    // clock 1 minute 59 seconds off is therefore left alone.
    return std::llabs(Milliseconds(a - b)) / 60000;
}

std::int64_t SecondsBetween(TDateTime a, TDateTime b)
{
    return std::llabs(Milliseconds(a - b)) / 1000;
}

} // namespace

TTimeSyncOptions TimeSyncOptionsFromServerParameters(const TServerParameters &parameters)
{
    TTimeSyncOptions options;
    options.WindowMin = parameters.TimeSync.TimeWindowMin;
    options.WindowMax = parameters.TimeSync.TimeWindowMax;
    options.MaxDrift = parameters.TimeSync.MaxDrift;
    options.ConfirmationWait = std::chrono::seconds(parameters.TimeSync.TimeSyncConfirmationWait);
    options.ConfirmationWindow = parameters.TimeSync.TimeSyncConfirmationWindow;
    options.LogDebug = parameters.Log.LogDebug;
    return options;
}

TCvActionMonitorTimeSync::TCvActionMonitorTimeSync(const TServerServices &services, TTimeSyncOptions options)
    : TCvActionControllerFlag(GetActionIdentifier()), FServices(services), FOptions(options)
{
}

void TCvActionMonitorTimeSync::DoTryAction()
{
    const int r3300Id = R3300ID();
    TCvR3300Mgr &registry = FServices.Controllers();
    if (!registry.IsCommsEnabled(r3300Id))
        return;
    const std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
    if (!registry.FindByR3300ID(r3300Id, *r3300))
        return;
    // Only the time of day counts, and the bounds themselves are outside: with 13:00 as minimum,
    // 46800000 ms exactly still returns. The minimum must be earlier in the day than the maximum,
    // or no time passes.
    const std::int64_t timeOfDay = MillisecondOfDay(Now());
    if (timeOfDay <= MillisecondOfDay(FOptions.WindowMin) || timeOfDay >= MillisecondOfDay(FOptions.WindowMax))
        return;

    const std::string &siteName = r3300->GetSiteName();
    // Read before the sync switches are tested, so the debug log shows the clock of controllers
    // that are not synchronised too. An exception here leaves the method without raising an event.
    const TDateTime clock = FEngine->Connections().GetDateTimeFromR3300(r3300Id);
    if (FOptions.LogDebug)
        Log("[TimeSync]Time on monitor:" + siteName + " is:" + Text(clock), ltVerbose);

    if (!r3300->GetTimeSync() && !r3300->GetTimeZoneSyncEnabled())
        return;
    TDateTime target;
    // The offset is in minutes and a date value counts days: 90 becomes 90 / 1440 = 0.0625 day.
    if (r3300->GetTimeSync())
        target = Now() + std::lround(r3300->GetTimeOffset()) / (24.0 * 60);
    // Comes second on purpose of precedence: with both switches on, the zone's time replaces the
    // offset time.
    if (r3300->GetTimeZoneSyncEnabled())
        target = TTimeZoneUtilities::GetTimeInTimeZone(r3300->GetTimeZone());

    const std::int64_t difference = MinutesBetween(target, clock);
    if (FOptions.LogDebug) {
        Log("[TimeSync]Time on monitor:" + siteName + " should be:" + Text(target) +
                ". Difference of:" + std::to_string(difference) + " minutes",
            ltVerbose);
        Log("[TimeSync]Time difference:" + std::to_string(difference), ltDebug);
    }
    if (difference <= FOptions.MaxDrift)
        return;

    // Stays false when SetClock raises, so that case reaches the event below just like a failed
    // read-back.
    bool set = false;
    try {
        set = SetClock(siteName, target);
    } catch (const std::exception &e) {
        Log("[TimeSync]Failed to sync time on monitor:" + siteName + ". Exception:" + ExceptionClassName(e) + "-" +
                e.what(),
            ltException);
    }
    if (!set)
        RaiseTimeSyncEvent();
    Log("[TimeSync]Updated time on monitor:" + siteName + " to " + Text(target), ltNormal);
}

bool TCvActionMonitorTimeSync::SetClock(const std::string &siteName, TDateTime &target)
{
    const int r3300Id = R3300ID();
    if (FOptions.LogDebug)
        Log("[TimeSync]Setting Monitor time to:" + Text(target), ltDebug);
    FEngine->Connections().SetR3300DateTime(r3300Id, target);
    Wait();
    // The clock has run on during the wait, so the expected time moves with it: 2 seconds add 2 /
    // 86400 day. The target is the caller's variable, so its closing log line shows the moved
    // time.
    target = target + static_cast<double>(FOptions.ConfirmationWait.count()) / 86400;
    if (FOptions.LogDebug)
        Log("[TimeSync]Reading back monitor time", ltDebug);
    const TDateTime clock = FEngine->Connections().GetDateTimeFromR3300(r3300Id);
    if (FOptions.LogDebug)
        Log("[TimeSync]Monitor time is:" + Text(clock), ltDebug);
    // Whole seconds in either direction, so with a window of 240 a clock 240.9 seconds off still
    // passes.
    if (SecondsBetween(clock, target) <= FOptions.ConfirmationWindow)
        return true;
    Log("[TimeSync]Failed to sync time on monitor:" + siteName + ". Tried to set time to:" + Text(target) +
            " but returned:" + Text(clock),
        ltNormal);
    return false;
}

void TCvActionMonitorTimeSync::RaiseTimeSyncEvent()
{
    TCvEvents events;
    TCvEvent &event = *events.Add(nullptr);
    const TDateTime now = Now();
    {
        // The inner block closes the update bracket before the state is appended. The event and
        // its state share one timestamp.
        TItemUpdate bracket(event, false);
        event.SetR3300ID(R3300ID());
        event.SetEventTypeID(EventTypeTimeSyncError);
        event.SetEventTime(now);
        event.SetReadingLimitLow(NoLimit);
        event.SetReadingLimitHigh(NoLimit);
    }
    event.AppendState("L  ", now);
    FServices.Alarms().SaveNewEventsInState(events, "L  ");
}

void TCvActionMonitorTimeSync::Wait() const
{
    // The steady clock keeps the length of the wait independent of changes to the system time. A
    // stop request is noticed after about 50 ms, and the last sleep is shortened to the time left.
    // Without a thread only the time ends the wait.
    const auto end = std::chrono::steady_clock::now() + FOptions.ConfirmationWait;
    while (std::chrono::steady_clock::now() < end && !(FThread && FThread->StopRequested()))
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            50ms, end - std::chrono::steady_clock::now()));
}

} // namespace server
