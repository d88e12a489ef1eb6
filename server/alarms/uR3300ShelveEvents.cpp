#include "server/alarms/uR3300ShelveEvents.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "model/events/uCvEvent.h"
#include "server/engine/uVeltoServerEngine.h"

namespace server {

void ShelveEvents(TVeltoServerEngine &engine)
{
    constexpr int R3300MonitorType = 1;
    TIntegerList keys;
    engine.Events().GetEventKeysForEventState(-2, -2, keys, R3300MonitorType, "A  ");
    TCvEvents events;
    engine.Events().GetEventsByID(keys, events, false);
    const TDateTime now = Now();
    for (int i = 0; i < events.Count(); ++i) {
        auto &event = static_cast<TCvEvent &>(*events.GetItem(i));
        if (event.GetMonitorType() != R3300MonitorType)
            continue;
        event.SetCurrentEventStateMode("H  ");
        event.SetVeltoLowerTime(now);
    }
    engine.Events().SaveEventsWithoutProcessing(events);
}

} // namespace server
