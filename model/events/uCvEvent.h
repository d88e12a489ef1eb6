#pragma once

#include "KroShare/uItemClass.h"
#include "model/events/uCvEventState.h"
#include "model/uModelNamespace.h"

#include <string>

// An alarm or event: read from a controller, derived from a battery
// system's readings, or raised by the server itself. The kinds that carry
// more detail derive from it (uCvEv*.h, TCapacityAlarm, TInputAlarm) and
// only add fields. Their R3300 fields mean the same in every kind:
// R3300Index the unit (0 the main unit, n slave n), ChainIndex the string,
// ChanIndex the channel, MBIndex the monoblock; Mode (one character) the
// string state when the alarm arose, "F" float, "C" charge, "D" discharge,
// "L" idle, empty when none was given; Reading "L" low, "H" high, "U" any
// other category, empty when none was given. Fields of the same name differ
// in width between kinds: each kind's layout is stored as it is.
//
// The field order is the stored layout, and the maintenance console reads
// the event table by column position (R3300ID 1, EventTime 3,
// CurrentEventStateMode 6, the key being 0): fields are never moved.
//
// CurrentEventStateMode repeats the code of the last of EventStates so that
// queries filter by state without reading the history. StringState holds a
// TStringState; ReadingLimitLow and ReadingLimitHigh hold NoMeasurementValue
// (-1000000) when no limit applied (uMeasurementBasics.h).

#define TCvEvent_FIELDS(F)                   \
    F(Integer, EventID)                      \
    F(Integer, R3300ID)                      \
    F(List<TCvEventStates>, EventStates)     \
    F(DateTime, EventTime)                   \
    F(Integer, EventTypeID)                  \
    F(Integer, NoteID)                       \
    F(String<3>, CurrentEventStateMode)      \
    F(Integer, R3300State)                   \
    F(DateTime, LocalTime)                   \
    F(DateTime, MonitorTime)                 \
    F(Integer, EventSource)                  \
    F(Integer, EventGroup)                   \
    F(Boolean, IsLatching)                   \
    F(Integer, MonitorType)                  \
    F(Integer, Severity)                     \
    F(DateTime, PendingStart)                \
    F(Integer, PendingDuration)              \
    F(Integer, VeltoAlarmTypeId)             \
    F(Integer, MonitorNumber)                \
    F(Integer, StringNumber)                 \
    F(Integer, MonoblockNumber)              \
    F(Integer, StringState)                  \
    F(Integer, ReadingState)                 \
    F(String<16>, Value)                     \
    F(Integer, MonoblockNumberMin)           \
    F(Integer, MonoblockNumberMax)           \
    F(Double, ReadingLimitLow)               \
    F(Double, ReadingLimitHigh)              \
    F(String<64>, DeviceName)                \
    F(String<64>, Spare)                     \
    F(DateTime, VeltoLowerTime)

namespace model {

class TCvEvent : public TItem {
    KRO_ITEM(TCvEvent, TItem, TCvEvent_FIELDS)

    // A change of state: the new current code and one state appended to the
    // history with the same code, the time of the change and the acting user
    // (0 for the system). Answers the new state, its update bracket closed.
    TCvEventState &AppendState(const std::string &mode, TDateTime stateTime, int userID = 0);

    // After the history was replaced: the current code becomes the last
    // state's code, or empty when the history is empty.
    void UpdateCurrentEventStateMode();
};
KRO_ITEM_RULES(TCvEvent, TCvEvent_FIELDS)

// Holds events of every kind side by side.
class TCvEvents : public TItems {
    KRO_ITEMS(TCvEvents, TCvEvent)
};

// The name of an event type code (TCvEvent::EventTypeID): 1 to 19 controller
// alarms, 1000 to 1012 server events; "Unknown Error" for a code without a
// name.
std::string EventTypeIDToName(int eventTypeID);

} // namespace model
