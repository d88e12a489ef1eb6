#pragma once

#include "KroShare/uThreadSafeContainers.h"
#include "model/events/uCvEvent.h"
#include "model/measurements/uThreadSafeReadingStatusResults.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace server {

class TAlarmDocumentPublisher;
class TStatusCache;
class TVeltoServerEngine;

// The R3300 alarm thread's events from the dashboard's reading checks: the
// reading-status thread hands over the readings it found out of limits and
// names the controllers whose results are complete; at the step of such a
// controller its dashboard events are raised, kept active while the
// readings stay, and closed when they are gone.
//
// Thread-safe: PendDashboardEvents and ProcessDashboardResults may come from
// any thread (each holds its list's lock only to append); everything else
// belongs to the alarm thread.
class TR3300DashboardEvents {
public:
    // `logging` is the live "LOGGING" switch of section "AUTO CLEAR"; it
    // must outlive the object.
    explicit TR3300DashboardEvents(const std::atomic<bool> &logging);
    TR3300DashboardEvents(const TR3300DashboardEvents &) = delete;
    TR3300DashboardEvents &operator=(const TR3300DashboardEvents &) = delete;

    // The controller's results are all handed over: its next step compares.
    void PendDashboardEvents(int r3300Id);
    // Keeps copies of the results; the caller keeps its list.
    void ProcessDashboardResults(const TReadingStatusResults &results);

    // The step of a controller with communications on: when the controller
    // is pending, its handed-over results become its present dashboard
    // events. A cached event still reported is saved active once more only
    // when it was stored in another state since its last save (it stays as
    // stored otherwise); a
    // reported event not cached is saved active and cached (as a plain
    // TCvEvent copy of its common fields), unless its save failed; a cached
    // event no longer reported is closed and forgotten. Each of these events
    // adds its element to `document` and goes to `exportEvent`.
    void ProcessR3300Dashboard(int r3300Id, TVeltoServerEngine &engine, TAlarmDocumentPublisher &document,
                               const std::function<void(const TCvEvent &)> &exportEvent);
    // The alarm thread stored the event in another state than active (an
    // operator's clear): while its reading stays, it is stored active again.
    void EventLeftActive(int eventId);

private:
    // Constant after construction.
    const std::atomic<bool> &FLogging;

    // Each guarded by its own lock.
    TThreadSafeStringList FPendIds;
    TThreadSafeReadingStatusResults FResults;

    // The alarm thread's: by controller key.
    std::map<int, TCvEvents> FDashboardCache;
    // Keys of cached events to store again at their next run.
    std::set<int> FStale;
};

// The controller's system-alarm status text in the status cache (string 0,
// type 3): "Alarm" when one of `alarmIndexes` (the controller's cached
// R3300 alarms) is of a system alarm type, otherwise "Okay"; an index the
// event adaptor does not know counts as no system alarm. Written only when
// it differs from the entry's text ("Okay" when there is no entry).
void CheckForDashboardSystemAlarms(int r3300Id, const std::vector<int> &alarmIndexes, TStatusCache &statusCache);

} // namespace server
