#include "model/events/uCvEvent.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvent, TCvEvent_RulesBase, "Event", "EventID", 21, TCvEvent_FIELDS)

TCvEventState &TCvEvent::AppendState(const std::string &mode, TDateTime stateTime, int userID)
{
    TItemUpdate bracket(*this);
    SetCurrentEventStateMode(mode);
    TCvEventState &state = *GetEventStates().Add();
    state.SetMode(mode);
    state.SetStateTime(stateTime);
    state.SetUserID(userID);
    state.EndUpdate();
    return state;
}

void TCvEvent::UpdateCurrentEventStateMode()
{
    const TCvEventState *last = GetEventStates().GetLast();
    SetCurrentEventStateMode(last ? last->GetMode() : std::string());
}

namespace {

struct TEventTypeName {
    int Code;
    std::string_view Name;
};

// Codes 11, 12, 1004, 1005, 1007 and 1013 (every R3302 alarm) have no name.
constexpr TEventTypeName EventTypeNames[] = {
    {1, "Monoblock Voltage"},
    {2, "Ambient Temperature"},
    {3, "Current"},
    {4, "Sensor Failure"},
    {5, "Monitor Slave Offline"},
    {6, "String Voltage"},
    {7, "String State Change"},
    {8, "Monoblock Variation"},
    {9, "Monitor Memory"},
    {10, "Mains Failure"},
    {13, "Monitor Notify Failure"},
    {14, "Monitor Input Alarm"},
    {15, "Monoblock Ohmic Baseline"},
    {16, "Monoblock Ohmic Variation"},
    {17, "Monoblock Temperature"},
    {18, "Monoblock Temp. Variation"},
    {19, "Monoblock Idle Voltage"},
    {1000, "No Response from Monitor"},
    {1001, "Notify from unknown Monitor"},
    {1002, "EMail Failure"},
    {1003, "SMS Failure"},
    {1006, "Notify from Disabled Monitor"},
    {1008, "Download Error"},
    {1009, "System name Difference"},
    {1010, "Mail Server Error"},
    {1011, "Time Sync Error"},
    {1012, "Low Disk Space"},
};

} // namespace

std::string EventTypeIDToName(int eventTypeID)
{
    const auto found = std::find_if(std::begin(EventTypeNames), std::end(EventTypeNames),
                                    [&](const TEventTypeName &type) { return type.Code == eventTypeID; });
    return std::string(found != std::end(EventTypeNames) ? found->Name : "Unknown Error");
}

} // namespace model
