#include "server/actions/tests/ControllerActionsFixture.h"

#include "server/actions/uCvActionMonitorTimeSync.h"

using namespace server;

namespace {

using namespace std::chrono_literals;

TDateTime At(int hour, int minute, int second, int millisecond = 0)
{
    return EncodeDateTime(2024, 7, 1, hour, minute, second, millisecond);
}

std::string ClockText(TDateTime value)
{
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", value);
}

// The R3300 "North" whose clock the simulator keeps, set by the time
// synchronisation with the settings' defaults between 13:00 and 15:00.
class ActionTimeSync : public ControllerActions {
protected:
    static TTimeSyncOptions Options()
    {
        TTimeSyncOptions options;
        options.WindowMin = EncodeTime(13, 0, 0, 0);
        options.WindowMax = EncodeTime(15, 0, 0, 0);
        options.MaxDrift = 1;
        options.ConfirmationWait = 0s;
        options.ConfirmationWindow = 240;
        options.LogDebug = true;
        return options;
    }

    void Settings(bool timeSync, float offset, bool zoneSync, const std::string &zone = "")
    {
        ChangeR3300(FR3300, [&](TCvR3300 &r3300) {
            r3300.SetTimeSync(timeSync);
            r3300.SetTimeOffset(offset);
            r3300.SetTimeZoneSyncEnabled(zoneSync);
            r3300.SetTimeZone(zone);
        });
    }

    // The controller's clock, standing still but for what the action sets.
    void SetClock(TDateTime value)
    {
        FSimulator.SetClock(Slave, ClockText(value));
        FSimulator.ClearScripts();
        FSimulator.ClearRequests();
        FLog.Clear();
    }

    std::string Clock() { return FSimulator.Clock(Slave); }

    bool Sync(TTimeSyncOptions options = Options())
    {
        TCvActionMonitorTimeSync action(FServices, options);
        return Run(action, std::to_string(FR3300) + ",-1");
    }

    std::vector<std::unique_ptr<TCvEvent>> TimeSyncErrors(std::size_t count) { return StoredEvents(1011, count); }
};

// Strictly inside the window: at its edges the controller is not even asked.
TEST_F(ActionTimeSync, SetsClocksOnlyStrictlyInsideTheTimeWindow)
{
    Settings(true, 0, false);
    const struct {
        TDateTime Now;
        bool Set;
    } cases[] = {
        {At(12, 59, 59), false},   {At(13, 0, 0), false}, {At(13, 0, 0, 1), true},
        {At(14, 59, 59, 999), true}, {At(15, 0, 0), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(FormatDateTime("hh:nn:ss.zzz", c.Now));
        FClock.Set(SystemFromUTCDateTime(c.Now));
        SetClock(At(10, 0, 0));
        EXPECT_TRUE(Sync());
        EXPECT_EQ(Clock(), ClockText(c.Set ? c.Now : At(10, 0, 0)));
        if (!c.Set) {
            EXPECT_TRUE(FSimulator.Requests().empty());
        }
    }
}

// What the clock should show: the server's time moved by the offset in whole
// minutes, or the time in the controller's zone by either name, which wins
// over the offset. A clock one whole minute off is near enough; neither
// setting leaves it as it is.
TEST_F(ActionTimeSync, SetsTheClockToTheOffsetOrZoneTimeWhenItDrifted)
{
    const struct {
        const char *Name;
        bool TimeSync;
        float Offset;
        bool ZoneSync;
        const char *Zone;
        TDateTime Clock;
        TDateTime Expected;
    } cases[] = {
        {"neither setting", false, 0, false, "", At(10, 0, 0), At(10, 0, 0)},
        {"90 s slow", true, 0, false, "", At(13, 28, 30), At(13, 28, 30)},
        {"150 s slow", true, 0, false, "", At(13, 27, 30), At(13, 30, 0)},
        {"150 s fast", true, 0, false, "", At(13, 32, 30), At(13, 30, 0)},
        {"offset rounded", true, 59.6f, false, "", At(13, 30, 0), At(14, 30, 0)},
        {"offset back", true, -30, false, "", At(13, 30, 0), At(13, 0, 0)},
        {"Windows zone name", false, 0, true, "GMT Standard Time", At(13, 30, 0), At(14, 30, 0)},
        {"IANA zone name", false, 0, true, "Europe/London", At(13, 30, 0), At(14, 30, 0)},
        {"zone over offset", true, 120, true, "W. Europe Standard Time", At(13, 30, 0), At(15, 30, 0)},
        {"zone not enabled", true, 120, false, "W. Europe Standard Time", At(13, 30, 0), At(15, 30, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Settings(c.TimeSync, c.Offset, c.ZoneSync, c.Zone);
        SetClock(c.Clock);
        EXPECT_TRUE(Sync());
        EXPECT_EQ(Clock(), ClockText(c.Expected));
        const bool set = c.Expected != c.Clock;
        EXPECT_EQ(Logged("[TimeSync]Updated time on monitor:North to ", kltNormal).size(), set ? 1u : 0u);
        EXPECT_EQ(Logged("[TimeSync]Time on monitor:North is:" + FormatDateTime("dd/mm/yyyy hh:nn:ss", c.Clock),
                         kltVerbose)
                      .size(),
                  1u);
    }
    EXPECT_TRUE(TimeSyncErrors(0).empty());
}

// A setting the clock does not show when read back, or that fails, is one
// "Time Sync Error" event; the update is logged all the same. The read-back
// is compared with the time set moved on by the wait before it.
TEST_F(ActionTimeSync, AClockThatDoesNotTakeTheTimeRaisesATimeSyncError)
{
    Settings(true, 0, false);
    const struct {
        const char *Name;
        int Skew; // seconds the clock ends up away from the time written
        std::chrono::seconds Wait;
        int Window;
        bool WriteFails;
        bool Event;
        TDateTime Updated;
    } cases[] = {
        {"240 s off", 240, 0s, 240, false, false, At(13, 30, 0)},
        {"241 s off", 241, 0s, 240, false, true, At(13, 30, 0)},
        {"the wait's second", 1, 1s, 0, false, false, At(13, 30, 1)},
        {"a second off", 1, 0s, 0, false, true, At(13, 30, 0)},
        {"the write fails", 0, 0s, 240, true, true, At(13, 30, 0)},
    };
    std::size_t events = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetClock(At(13, 20, 0));
        FSimulator.SetClockSkew(Slave, c.Skew);
        if (c.WriteFails)
            FSimulator.Script({.Function = 16, .Slave = Slave, .ExceptionCode = 4, .Address = 0x0D00});
        TTimeSyncOptions options = Options();
        options.ConfirmationWait = c.Wait;
        options.ConfirmationWindow = c.Window;
        EXPECT_TRUE(Sync(options));
        events += c.Event ? 1 : 0;
        EXPECT_EQ(TimeSyncErrors(events).size(), events);
        const std::string updated = "[TimeSync]Updated time on monitor:North to " +
                                    FormatDateTime("dd/mm/yyyy hh:nn:ss", c.Updated);
        EXPECT_EQ(Logged(updated, kltNormal).size(), 1u);
        const auto failures = Logged("[TimeSync]Failed to sync time on monitor:North. ",
                                     c.WriteFails ? kltException : kltNormal);
        EXPECT_EQ(failures.size(), c.Event ? 1u : 0u);
        if (c.Event && !c.WriteFails) {
            EXPECT_EQ(failures[0], "[TimeSync]Failed to sync time on monitor:North. Tried to set time to:01/07/2024 "
                                   "13:30:00 but returned:" +
                                       FormatDateTime("dd/mm/yyyy hh:nn:ss", At(13, 30, 0) + c.Skew * OneSecond));
        }
        if (c.WriteFails) {
            EXPECT_TRUE(failures[0].starts_with("[TimeSync]Failed to sync time on monitor:North. Exception:"))
                << failures[0];
        }
    }
    for (const std::unique_ptr<TCvEvent> &event : TimeSyncErrors(events)) {
        EXPECT_EQ(event->GetR3300ID(), FR3300);
        EXPECT_EQ(event->GetEventTime(), Now());
        EXPECT_EQ(event->GetCurrentEventStateMode(), "L  ");
        ASSERT_EQ(event->GetEventStates().Count(), 1);
        EXPECT_EQ(event->GetEventStates().GetLast()->GetStateTime(), Now());
        EXPECT_EQ(event->GetReadingLimitLow(), -1000000);
        EXPECT_EQ(event->GetReadingLimitHigh(), -1000000);
    }
}

// A controller that is off or unknown is left alone; a zone the library does
// not know fails the action before anything is set.
TEST_F(ActionTimeSync, LeavesControllersItCannotSyncAlone)
{
    SetClock(At(10, 0, 0));
    Settings(false, 0, true, "Atlantis Standard Time");
    EXPECT_FALSE(Sync());
    EXPECT_EQ(Clock(), ClockText(At(10, 0, 0)));
    EXPECT_EQ(Logged("Critical:", kltNormal).size(), 1u);

    const int off = AddController("Off", R3300Model, FAddress.Text(), FSimulator.Port(), false);
    ChangeR3300(off, [](TCvR3300 &r3300) { r3300.SetTimeSync(true); });
    for (const int r3300Id : {off, 999}) {
        SetClock(At(10, 0, 0));
        TCvActionMonitorTimeSync action(FServices, Options());
        EXPECT_TRUE(Run(action, std::to_string(r3300Id) + ",0"));
        EXPECT_TRUE(FSimulator.Requests().empty());
    }
}

} // namespace
