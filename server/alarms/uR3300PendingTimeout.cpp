#include "server/alarms/uR3300PendingTimeout.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/events/uCvEvent.h"
#include "server/alarms/uAlarmDocument.h"
#include "server/alarms/uR3300AlarmEvents.h"
#include "server/engine/uVeltoServerEngine.h"

#include <cmath>
#include <exception>
#include <string>

namespace server {

namespace {

long long WholeSecondsBetween(TDateTime later, TDateTime earlier)
{
    return std::llround(std::abs(later - earlier) * MSecsPerDay) / 1000;
}

} // namespace

TR3300PendingTimeout::TR3300PendingTimeout(int intervalSeconds, const std::atomic<bool> &logging)
    : FIntervalSeconds(intervalSeconds), FLogging(logging)
{
    FLastTimeoutPending.SetKeepPrimaryIndex(true);
}

void TR3300PendingTimeout::TimeoutPendingAlarms(int r3300Id, int eventSource, TVeltoServerEngine &engine,
                                                TAlarmDocumentPublisher &document,
                                                const std::function<void(const TCvEvent &)> &exportEvent)
{
    const TDateTime now = Now();
    auto *stamp = static_cast<TTimestampValue *>(FLastTimeoutPending.GetItemByPrimaryKey(r3300Id));
    if (!stamp) {
        auto &first = static_cast<TTimestampValue &>(*FLastTimeoutPending.Add());
        first.SetTimestampValueID(r3300Id);
        first.SetValue(now);
        first.EndUpdate();
        return;
    }
    if (WholeSecondsBetween(now, stamp->GetValue()) <= FIntervalSeconds)
        return;
    stamp->SetValue(now);
    try {
        CloseDueEvents(r3300Id, eventSource, engine, document, exportEvent);
    } catch (const std::exception &) {
        if (FLogging.load())
            KroLog("[Alarms][R3302Alarms]TimeoutPendingAlarms failed", kltDebug);
    }
}

void TR3300PendingTimeout::CloseDueEvents(int r3300Id, int eventSource, TVeltoServerEngine &engine,
                                          TAlarmDocumentPublisher &document,
                                          const std::function<void(const TCvEvent &)> &exportEvent)
{
    TIntegerList keys;
    engine.Events().GetPendingEventKeys(r3300Id, eventSource, keys, Now());
    TCvEvents events;
    engine.Events().GetEventsByID(keys, events, true);
    for (int i = 0; i < events.Count(); ++i) {
        auto &event = static_cast<TCvEvent &>(*events.GetItem(i));
        SaveAlarmAsHistory(engine, event);
        document.Add(AlarmGone, event);
        if (exportEvent)
            exportEvent(event);
    }
}

} // namespace server
