/*
 * Registers the record class of an alarm detail and copies such a detail into a site event. The
 * reported values come straight from the detail; the classification is looked up by alarm
 * definition id in the table the caller passes in. MinValue, MaxValue and TRPControllerTime are
 * not carried over.
 */
#include "model/events/uR3302EventDetail.h"

#include "model/events/uCvEvR3302.h"
#include "model/events/uR3302AlarmDefinitions.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3302EventDetail, TR3302EventDetail_RulesBase, "R3302EventDetail", "R3302EventDetailID", 1,
                        TR3302EventDetail_FIELDS)

namespace {

constexpr int MonitorTypeR3302 = 2;
constexpr int EventTypeR3302Alarm = 1013;
constexpr int EventSourceController = 1;

} // namespace

void AssignR3302EventDetail(TCvEvR3302 &event, const TR3302EventDetail &detail,
                            const TR3302AlarmDefinitions &definitions)
{
    // The bracket lasts to the end of the function, so all the setters below belong to one update
    // of the event.
    TItemUpdate bracket(event);
    event.SetEventTime(detail.GetTimestamp());
    event.SetMonitorTime(detail.GetLocalTimestamp());
    event.SetLocalTime(detail.GetReceivedTimestamp());
    // The event keeps the controller's key under R3300ID, although the detail calls it R3302ID.
    event.SetR3300ID(detail.GetR3302ID());
    event.SetAlarmDefinitionId(detail.GetAlarmDefinitionId());
    event.SetScopeHierarchyId(detail.GetScopeHierarchyId());
    // The limits are copied unchanged, so a NoMeasurementValue of -1000000 reaches the event as it
    // is.
    event.SetReadingLimitLow(detail.GetRange1());
    event.SetReadingLimitHigh(detail.GetRange2());
    event.SetTRPAvailable(detail.GetTRPAvailable());
    event.SetTRPHasSignalStartAt(detail.GetTRPHasSignalStartAt());
    event.SetTRPSignalStartAt(detail.GetTRPSignalStartAt());
    event.SetTRPHasWarningStartedAt(detail.GetTRPHasWarningStartedAt());
    event.SetTRPWarningStartedAt(detail.GetTRPWarningStartedAt());
    event.SetMonitorType(MonitorTypeR3302);
    event.SetEventTypeID(EventTypeR3302Alarm);
    event.SetEventSource(EventSourceController);

    const int definition = detail.GetAlarmDefinitionId();
    event.SetSeverity(definitions.GetSeverity(definition));
    event.SetEventGroup(definitions.GetGroup(definition));
    event.SetStringState(definitions.GetStringState(definition));
    event.SetReadingState(definitions.GetReadingState(definition));
    event.SetVeltoAlarmTypeId(definitions.GetVeltoAlarmType(definition));
}

} // namespace model
