/*
 * Finds the stored event that matches a given one and saves events under a new state. For the
 * search, GetEventFromDatabase reduces copies of both events to their comparable part with
 * StripEvent and compares them as XML text. The SaveMonitorAlarm functions and their siblings set
 * the fields their state needs on the caller's event and share Save, which appends the state and
 * stores the event.
 */
#include "server/alarms/uR3300AlarmEvents.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroStrings.h"
#include "model/events/uCvEvent.h"
#include "server/engine/uVeltoServerEngine.h"

#include <sstream>

namespace server {

namespace {

// 1 January 2000 00:00:00.001: the common stand-in for the server's times.
const TDateTime StrippedTime = EncodeDateTime(2000, 1, 1, 0, 0, 0, 1);

std::unique_ptr<TCvEvent> CopyOf(const TCvEvent &event)
{
    std::unique_ptr<TItem> copy = event.ItemClass()->Create();
    copy->Assign(event);
    return std::unique_ptr<TCvEvent>(static_cast<TCvEvent *>(copy.release()));
}

// The list is indexed by event type and holds comma-separated field names; a type outside it
// ignores nothing. A text of "A, B,,C" yields A, B and C: blanks are trimmed, empty pieces and
// names the class does not have are skipped.
void IgnoreFields(TCvEvent &event, const TEventTypeIgnore &ignore)
{
    const int type = event.GetEventTypeID();
    if (type < 0 || type >= static_cast<int>(ignore.size()))
        return;
    std::istringstream names(ignore[type]);
    for (std::string name; std::getline(names, name, ',');) {
        name = std::string(Trim(name));
        if (!name.empty() && event.ItemClass()->FieldExists(name))
            event.SetFieldByName(name, TVariant(0));
    }
}

bool Save(TVeltoServerEngine &engine, TCvEvent &event, const std::string &mode)
{
    event.AppendState(mode, Now());
    return engine.Events().SaveEventWithoutProcessing(event);
}

} // namespace

// Overwrites the event for good, so pass a copy. Whatever may differ between two reports of the
// same alarm gets a fixed value.
void StripEvent(TCvEvent &event, const TEventTypeIgnore &ignore)
{
    event.BeginUpdate();
    event.GetEventStates().Clear();
    event.SetEventID(0);
    event.SetEventTime(TDateTime());
    event.SetMonitorTime(TDateTime());
    event.SetNoteID(0);
    event.SetPendingDuration(0);
    event.SetLocalTime(StrippedTime);
    event.SetPendingStart(StrippedTime);
    event.SetValue("");
    IgnoreFields(event, ignore);
    // Set after IgnoreFields, so these two values hold even if the ignore list names their fields.
    event.SetCurrentEventStateMode("A  ");
    event.SetR3300State(1);
    event.EndUpdate();
    event.ForceState(isPersistent);
}

// Any field that shows up in the XML counts, so both events should have gone through StripEvent
// with the same ignore list.
bool CompareEvents(const TCvEvent &a, const TCvEvent &b)
{
    return TItemPersistence_XML::AsString(&a) == TItemPersistence_XML::AsString(&b);
}

std::unique_ptr<TCvEvent> GetEventFromDatabase(TVeltoServerEngine &engine, const TCvEvent &event,
                                               const std::string &mode, const TEventTypeIgnore &ignore)
{
    const std::unique_ptr<TCvEvent> stripped = CopyOf(event);
    StripEvent(*stripped, ignore);
    TIntegerList keys;
    engine.Events().GetEventKeysForEventState(event.GetR3300ID(), event.GetEventTypeID(), keys, 1, mode);
    TCvEvents stored;
    engine.Events().GetEventsByID(keys, stored, true);
    for (int i = 0; i < stored.Count(); ++i) {
        const TCvEvent &candidate = *stored.GetItem(i);
        const std::unique_ptr<TCvEvent> copy = CopyOf(candidate);
        StripEvent(*copy, ignore);
        // Only the copies are stripped; the result is a full copy of the first match, since the
        // list of stored events ends with this function.
        if (CompareEvents(*stripped, *copy))
            return CopyOf(candidate);
    }
    return nullptr;
}

bool SaveMonitorAlarmAsActive(TVeltoServerEngine &engine, TCvEvent &event)
{
    event.SetLocalTime(Now());
    event.SetEventSource(1);
    return Save(engine, event, "A  ");
}

// Unlike SaveMonitorAlarmAsActive, this leaves the event's local time as it is.
bool SaveMonitorAlarmAsReactivated(TVeltoServerEngine &engine, TCvEvent &event)
{
    event.SetEventSource(1);
    return Save(engine, event, "A  ");
}

bool SaveMonitorAlarmAsPending(TVeltoServerEngine &engine, TCvEvent &event, int durationSeconds)
{
    event.SetEventSource(1);
    // Lies in the future, at the end of the delay: with 90 seconds, it is 90 seconds from now.
    event.SetPendingStart(Now() + durationSeconds * OneSecond);
    event.SetPendingDuration(durationSeconds);
    return Save(engine, event, "P  ");
}

bool SaveAlarmAsHistory(TVeltoServerEngine &engine, TCvEvent &event)
{
    event.SetVeltoLowerTime(Now());
    return Save(engine, event, "H  ");
}

bool SaveReadingStatusEvent(TVeltoServerEngine &engine, TCvEvent &event)
{
    return Save(engine, event, "A  ");
}

} // namespace server
