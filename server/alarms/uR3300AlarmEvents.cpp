#include "server/alarms/uR3300AlarmEvents.h"

#include "KroShare/uKroClock.h"
#include "model/events/uCvEvent.h"
#include "server/engine/uVeltoServerEngine.h"

bool SaveAlarmAsHistory(TVeltoServerEngine &engine, TCvEvent &event)
{
    const TDateTime now = Now();
    event.SetVeltoLowerTime(now);
    event.AppendState("H  ", now);
    return engine.SaveEventWithoutProcessing(event);
}

bool SaveReadingStatusEvent(TVeltoServerEngine &engine, TCvEvent &event)
{
    event.AppendState("A  ", Now());
    return engine.SaveEventWithoutProcessing(event);
}
