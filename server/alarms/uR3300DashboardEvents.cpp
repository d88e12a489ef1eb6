#include "server/alarms/uR3300DashboardEvents.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/sites/uSiteStatus.h"
#include "server/alarms/uAlarmDocument.h"
#include "server/alarms/uAlarmThreadSupport.h"
#include "server/alarms/uCvR3kEventAdaptor.h"
#include "model/rules/uDashboardEventAdapter.h"
#include "model/rules/uR3300AlarmDefinitions.h"
#include "server/alarms/uR3300AlarmEvents.h"
#include "server/state/uStatusCache.h"

#include <algorithm>
#include <string>

namespace server {

namespace {

// The status cache's type of a controller's alarm status, and the system
// alarm type "System".
constexpr int ControllerAlarmStatusType = 3;
constexpr int SystemAlarmType = 20;

TCvEvent &EventAt(const TCvEvents &events, int index)
{
    return static_cast<TCvEvent &>(*events.GetItem(index));
}

// The same reading: controller, event type, string and monoblock.
bool FindMatchingEvent(const TCvEvents &events, const TCvEvent &event)
{
    for (int i = 0; i < events.Count(); ++i) {
        const TCvEvent &other = EventAt(events, i);
        if (other.GetR3300ID() == event.GetR3300ID() && other.GetEventTypeID() == event.GetEventTypeID() &&
            other.GetMonoblockNumber() == event.GetMonoblockNumber() &&
            other.GetStringNumber() == event.GetStringNumber())
            return true;
    }
    return false;
}

bool IsSystemAlarm(int alarmIndex)
{
    try {
        return R3300AlarmDefinitions().GetVeltoAlarmType(TCvR3kEventAdaptor::GetEventTypeIDByR3kID(alarmIndex)) ==
               SystemAlarmType;
    } catch (const ECvR3kEventAdaptorException &) {
        return false;
    }
}

} // namespace

TR3300DashboardEvents::TR3300DashboardEvents(const std::atomic<bool> &logging) : FLogging(logging) {}

void TR3300DashboardEvents::PendDashboardEvents(int r3300Id)
{
    FPendIds.Lock()->push_back(std::to_string(r3300Id));
}

void TR3300DashboardEvents::EventLeftActive(int eventId)
{
    FStale.insert(eventId);
}

void TR3300DashboardEvents::ProcessDashboardResults(const TReadingStatusResults &results)
{
    {
        auto list = FResults.Lock();
        for (int i = 0; i < results.Count(); ++i)
            AppendCopy(*results.GetItem(i), *list);
    }
    if (FLogging.load())
        KroLog("[Alarms][Dashboard]Sent dashboard result count:" + std::to_string(results.Count()), kltDebug);
}

void TR3300DashboardEvents::ProcessR3300Dashboard(int r3300Id, TVeltoServerEngine &engine,
                                                  TAlarmDocumentPublisher &document,
                                                  const std::function<void(const TCvEvent &)> &exportEvent)
{
    {
        auto pending = FPendIds.Lock();
        const auto at = std::ranges::find(*pending, std::to_string(r3300Id));
        if (at == pending->end())
            return;
        pending->erase(at);
    }
    TCvEvents reported;
    {
        auto results = FResults.Lock();
        for (int i = results->Count() - 1; i >= 0; --i) {
            const auto &result = static_cast<const TReadingStatusResult &>(*results->GetItem(i));
            if (result.GetR3300ID() != r3300Id)
                continue;
            TDashboardEventAdapter::ConvertDashboardReadingToEvent(reported, result);
            results->Delete(i);
        }
    }
    const auto publish = [&](int action, const TCvEvent &event) {
        document.Add(action, event);
        if (exportEvent)
            exportEvent(event);
    };

    TCvEvents &cached = FDashboardCache[r3300Id];
    for (int i = cached.Count() - 1; i >= 0; --i) {
        TCvEvent &event = EventAt(cached, i);
        if (!FindMatchingEvent(reported, event))
            continue;
        // The cached copy is what was stored when the event was raised:
        // stored again only when its stored state left active (an
        // operator's clear). Saved at every run, an event that stays would
        // gain another state each time and the table would grow without end.
        if (FStale.erase(event.GetEventID()) > 0 && !SaveReadingStatusEvent(engine, event))
            FStale.insert(event.GetEventID());
        publish(AlarmPresent, event);
    }
    for (int i = 0; i < reported.Count(); ++i) {
        TCvEvent &event = EventAt(reported, i);
        if (FindMatchingEvent(cached, event))
            continue;
        // An event that could not be stored is raised afresh from the next
        // results: its cached copy would be stored later as a plain event,
        // without the fields of its kind.
        if (!SaveReadingStatusEvent(engine, event))
            continue;
        // The common fields are all the comparison and the later saves need.
        TItem &copy = *cached.Add(&TCvEvent::StaticClass());
        copy.Assign(event);
        copy.EndUpdate();
        publish(AlarmPresent, event);
    }
    for (int i = cached.Count() - 1; i >= 0; --i) {
        TCvEvent &event = EventAt(cached, i);
        if (FindMatchingEvent(reported, event))
            continue;
        event.SetPendingStart(Now());
        FStale.erase(event.GetEventID());
        SaveAlarmAsHistory(engine, event);
        publish(AlarmGone, event);
        cached.Delete(i);
    }
}

void CheckForDashboardSystemAlarms(int r3300Id, const std::vector<int> &alarmIndexes, TStatusCache &statusCache)
{
    const std::string status = std::ranges::any_of(alarmIndexes, IsSystemAlarm) ? "Alarm" : "Okay";
    const std::unique_ptr<TSiteStatus> entry = TSiteStatus::Create();
    const std::string current =
        statusCache.GetItem(r3300Id, 0, ControllerAlarmStatusType, entry.get()) ? entry->GetStatus() : "Okay";
    if (current != status)
        statusCache.UpdateStatusItem(r3300Id, 0, ControllerAlarmStatusType, status);
}

} // namespace server
