#include "server/controllers/r3302/uR3302RequestEvents.h"

#include "KroShare/uKroClock.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302RequestResults.h"

namespace server {

namespace {

bool TakesThermalRunawayDetails(int alarmDefinitionId)
{
    return alarmDefinitionId == 94 || alarmDefinitionId == 95 || alarmDefinitionId == 96 || alarmDefinitionId == 98;
}

TDateTime UnixMember(const nlohmann::json &object, std::string_view name)
{
    return UnixToDelphiTimestamp(TJSONUtils::ReadJSONNumber(&object, name, 0));
}

float NumberText(const nlohmann::json &object, std::string_view name)
{
    return R3302StringToFloat(TJSONUtils::ReadJSONStringByName(&object, name, "nan"));
}

} // namespace

void TR3302RequestEvents::DoExecute()
{
    TR3302ResultsGuard results(FData);
    const std::optional<nlohmann::json> reply = Connection().Get("api-velto-v1.0/alarms");
    if (!reply)
        throw ECvR3302RequestError("[Request][Alarms]Bad JSON Data");
    const nlohmann::json &document = TJSONUtils::AsObject(&*reply);
    try {
        ReadR3302ActiveAlarms(document, Connection().MonitorId(), std::nullopt, FData);
    } catch (const Exception &) {
        throw ECvR3302RequestError("[Request][Alarms]Bad JSON Data");
    }
    results.Commit();
}

void ReadR3302ActiveAlarms(const nlohmann::json &document, int r3302Id, std::optional<TDateTime> trpTimes,
                           TR3302EventDetails &target)
{
    const bool hasTRPStatus = TJSONUtils::CheckJSONFieldByName(&document, "trp_status");
    for (const nlohmann::json &alarm : TJSONUtils::ListMember(document, "active_alarms")) {
        TJSONUtils::AsObject(&alarm);
        TR3302EventDetail &detail = *target.Add();
        detail.SetR3302ID(r3302Id);
        detail.SetAlarmDefinitionId(TJSONUtils::ReadJSONNumber(&alarm, "alarm_definition_id", 0));
        detail.SetScopeHierarchyId(TJSONUtils::ReadJSONNumber(&alarm, "scope_hierarchy_id", 0));
        detail.SetTimestamp(UnixMember(alarm, "timestamp"));
        detail.SetLocalTimestamp(UnixMember(alarm, "timestamp_local"));
        detail.SetReceivedTimestamp(Now());
        detail.SetMinValue(NumberText(alarm, "min"));
        detail.SetMaxValue(NumberText(alarm, "max"));
        detail.SetRange1(NumberText(alarm, "range_v1"));
        detail.SetRange2(NumberText(alarm, "range_v2"));
        detail.SetTRPAvailable(false);
        if (trpTimes) {
            detail.SetTRPControllerTime(*trpTimes);
            detail.SetTRPSignalStartAt(*trpTimes);
            detail.SetTRPWarningStartedAt(*trpTimes);
        }
        detail.EndUpdate();
        if (!hasTRPStatus || !TakesThermalRunawayDetails(detail.GetAlarmDefinitionId()))
            continue;
        // With several entries for the string the last one wins.
        for (const nlohmann::json &entry : TJSONUtils::ListMember(document, "trp_status")) {
            TJSONUtils::AsObject(&entry);
            if (TJSONUtils::ReadJSONNumber(&entry, "string_sh_id", 0) != detail.GetScopeHierarchyId())
                continue;
            detail.SetTRPAvailable(true);
            detail.SetTRPControllerTime(UnixMember(entry, "controller_time"));
            detail.SetTRPHasSignalStartAt(TJSONUtils::CheckJSONFieldByName(&entry, "signal_start_at"));
            if (detail.GetTRPHasSignalStartAt())
                detail.SetTRPSignalStartAt(UnixMember(entry, "signal_start_at"));
            detail.SetTRPHasWarningStartedAt(TJSONUtils::CheckJSONFieldByName(&entry, "warning_started_at"));
            if (detail.GetTRPHasWarningStartedAt())
                detail.SetTRPWarningStartedAt(UnixMember(entry, "warning_started_at"));
        }
    }
}

} // namespace server
