#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerParameters.h"

#include <array>
#include <memory>
#include <string>

namespace model {
class TCvEvent;
} // namespace model

namespace server {

class TVeltoServerEngine;

// Per event type 0 to 19, the comma-separated names of the fields that do
// not tell two stored alarms apart (EVENT_TYPE_<n>_IGNORE).
using TEventTypeIgnore = std::array<std::string, TServerParameters::EventTypeCount>;

// The form in which two events of one alarm compare equal: no states, no
// key, times of the controller and the server, note and pending duration
// cleared, the ignored fields of its type set to 0, mode "A  ", R3300State
// 1, persistent.
void StripEvent(TCvEvent &event, const TEventTypeIgnore &ignore);
// Equal record XML texts.
bool CompareEvents(const TCvEvent &a, const TCvEvent &b);

// The first stored event, in key order, of the event's controller and type,
// monitor type 1, in `mode`, that compares equal to the event once both are
// stripped; loaded with its states. nullptr when there is none.
std::unique_ptr<TCvEvent> GetEventFromDatabase(TVeltoServerEngine &engine, const TCvEvent &event,
                                               const std::string &mode, const TEventTypeIgnore &ignore);

// The state changes of the R3300 alarm thread. Each sets the fields, appends
// the state at the foundation's clock time and saves without processing;
// the answer is the save's (false: logged by the engine, nothing stored).
// None notifies or publishes.

// A new active alarm: LocalTime now, "A  ", EventSource 1.
bool SaveMonitorAlarmAsActive(TVeltoServerEngine &engine, TCvEvent &event);
// A pending alarm raised again: "A  ", EventSource 1.
bool SaveMonitorAlarmAsReactivated(TVeltoServerEngine &engine, TCvEvent &event);
// A cleared alarm: "P  ", EventSource 1, pending for the duration from now.
bool SaveMonitorAlarmAsPending(TVeltoServerEngine &engine, TCvEvent &event, int durationSeconds);
// A closed alarm: "H  ", VeltoLowerTime now.
bool SaveAlarmAsHistory(TVeltoServerEngine &engine, TCvEvent &event);
// A dashboard event still present: one more "A  ".
bool SaveReadingStatusEvent(TVeltoServerEngine &engine, TCvEvent &event);

} // namespace server
