/*
 * Decides for the R3300s in the database whether a status reading is to be asked for. DoExecute
 * builds an engine for the run, loads the controllers and passes those of the R3300 model to
 * Check, which gathers the switch-on, first-run, stale-download and interval tests in one request
 * flag. A request is made first, then its time is saved on the controller, and last a message
 * tells of a controller that was switched on.
 */
#include "server/scheduler/uCvScheduleReadingStatus.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uItem.h"
#include "KroShare/uKroClock.h"
#include "model/sites/uCvR3300.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerServices.h"

#include <cmath>
#include <string>

namespace server {

namespace {

constexpr int R3300Model = 1;
constexpr int DefaultIntervalMinutes = 15;

// Rounds to whole milliseconds before dividing, so that floating-point error in the day fraction
// loses no minute: 899999.9997 ms becomes 900000 and gives 15, not 14. The order of the two times
// does not matter.
long long WholeMinutesBetween(TDateTime a, TDateTime b)
{
    return std::llround(std::fabs(a - b) * MSecsPerDay) / 60000;
}

} // namespace

TCvScheduleReadingStatus::TCvScheduleReadingStatus(const TServerServices &services,
                                                   const std::atomic<bool> &logDashboard)
    : TCvScheduleItem("TCvScheduleReadingStatus"), FServices(services), FLogDashboard(logDashboard)
{
}

TCvScheduleReadingStatus::~TCvScheduleReadingStatus()
{
    StopRuns();
}

void TCvScheduleReadingStatus::DoExecute()
{
    // Clears the flag however DoExecute is left, by an exception too, so a first run that fails is
    // not followed by another first run.
    struct TFirstRunEnds {
        bool &FirstRun;
        ~TFirstRunEnds() { FirstRun = false; }
    } firstRunEnds{FFirstRun};

    TVeltoServerEngine engine(FServices);
    Dashboard(0, "Running dashboard schedule");
    Log("Starting adding reading status job to the job queue.", ltDebug);
    TCvR3300s r3300s;
    engine.Sites().GetR3300sFromDB(r3300s, false);
    for (TCvR3300 *r3300 : r3300s.Records())
        if (r3300->GetMonitorType() == R3300Model)
            Check(engine, *r3300);
}

void TCvScheduleReadingStatus::Check(TVeltoServerEngine &engine, TCvR3300 &r3300)
{
    const int id = r3300.GetR3300ID();
    bool request = false;
    bool switchedOn = false;
    // An interval of 0 with the status off is switched on at 15 minutes and asked for at once. A
    // controller that is off but has an interval stays off.
    if (r3300.GetReadingStatusTimeInterval() == 0 && !r3300.GetReadingStatusEnabled()) {
        TItemUpdate bracket(r3300);
        r3300.SetReadingStatusTimeInterval(DefaultIntervalMinutes);
        r3300.SetReadingStatusEnabled(true);
        switchedOn = true;
        request = true;
    }
    // Read after the switch-on above, so a controller just enabled counts as enabled in the tests
    // below.
    const bool enabled = r3300.GetReadingStatusEnabled();
    const bool updating = r3300.GetConfigUpdating();
    if (FFirstRun) {
        Dashboard(id, "First run.");
        // Not for a controller the operator keeps off, nor one whose
        // configuration is being written.
        request = request || (enabled && !updating);
    }
    if (!enabled) {
        Dashboard(id, "Reading status not enabled for site. Not running dashboard");
    } else if (updating) {
        Dashboard(id, "Config marked as updating. Not running dashboard");
    } else if (!FServices.Jobs().R3300IsBusy(id) &&
               engine.Statistics().IsDashboardStringsInStatus(id, "Downloading")) {
        // The dashboard shows a download that no longer runs.
        request = true;
    } else {
        const long long minutes = WholeMinutesBetween(r3300.GetLastRunReadingStatus(), Now());
        Dashboard(id, "TimeDifference(minutes):" + std::to_string(minutes));
        Dashboard(id, "TimeInterval(minutes):" + std::to_string(r3300.GetReadingStatusTimeInterval()));
        // With an interval of 15, a difference of 14 whole minutes waits and one of 15 asks.
        if (minutes >= r3300.GetReadingStatusTimeInterval())
            request = true;
    }
    if (!request)
        return;
    engine.Commands().ForceSiteStatusCheck(id);
    {
        TItemUpdate bracket(r3300);
        // The stamp is the time of the request, so the next interval counts from here and not from
        // the end of the reading.
        r3300.SetLastRunReadingStatus(Now());
    }
    engine.Sites().SaveR3300Raw(r3300, false);
    // Once saved, so that a client reloading the controller sees the change.
    if (switchedOn)
        TCVLocalMessage::SendMessage("MLEVENT_R3300UPDATED", std::to_string(id));
    Dashboard(id, "Added new dashboard job");
}

void TCvScheduleReadingStatus::Dashboard(int r3300Id, const std::string &text) const
{
    if (FLogDashboard.load())
        Log("[Dashboard][Schedule][R3300ID:" + std::to_string(r3300Id) + "]" + text, ltDebug);
}

} // namespace server
