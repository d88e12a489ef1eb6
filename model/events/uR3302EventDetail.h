#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

namespace model {

class TCvEvR3302;
class TR3302AlarmDefinitions;

// One active alarm as an R3302 controller reports it, read from its list of
// active alarms or pushed over its alarm websocket. The key is 0 as read.
// Range1, Range2, MinValue and MaxValue hold NoMeasurementValue (-1000000)
// when the controller gave none. The TRP fields carry the thermal-runaway
// status of the alarm's string, looked for only for the definitions 94, 95,
// 96 and 98; each time counts only when its Has flag is on.

#define TR3302EventDetail_FIELDS(F)   \
    F(Integer, R3302EventDetailID)    \
    F(Integer, R3302ID)               \
    F(Integer, AlarmDefinitionId)     \
    F(Double, Range1)                 \
    F(Double, Range2)                 \
    F(Integer, ScopeHierarchyId)      \
    F(DateTime, Timestamp)            \
    F(DateTime, LocalTimestamp)       \
    F(DateTime, ReceivedTimestamp)    \
    F(Double, MinValue)               \
    F(Double, MaxValue)               \
    F(Boolean, TRPAvailable)          \
    F(DateTime, TRPControllerTime)    \
    F(DateTime, TRPSignalStartAt)     \
    F(DateTime, TRPWarningStartedAt)  \
    F(Boolean, TRPHasSignalStartAt)   \
    F(Boolean, TRPHasWarningStartedAt)

class TR3302EventDetail : public TItem {
    KRO_ITEM(TR3302EventDetail, TItem, TR3302EventDetail_FIELDS)
};
KRO_ITEM_RULES(TR3302EventDetail, TR3302EventDetail_FIELDS)

class TR3302EventDetails : public TItems {
    KRO_ITEMS(TR3302EventDetails, TR3302EventDetail)
};

// Fills the event with the alarm: its times (EventTime the controller's
// stamp, MonitorTime the controller's local time, LocalTime when the server
// read it), controller, definition, scope item, limits (ReadingLimitLow
// Range1, ReadingLimitHigh Range2) and thermal-runaway status, as an R3302
// alarm (MonitorType 2, EventTypeID 1013, EventSource 1), with the severity,
// group, states and system alarm type of its definition. Other fields are
// left as they are.
void AssignR3302EventDetail(TCvEvR3302 &event, const TR3302EventDetail &detail,
                            const TR3302AlarmDefinitions &definitions);

} // namespace model
