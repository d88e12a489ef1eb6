/*
 * Fetches the active alarms of an R3302 and turns the JSON into event details. DoExecute gets the
 * document and checks that it is an object, then ReadAlarms fills FData alarm by alarm and adds
 * the thermal-runaway details where the definition calls for them. The guard on FData is committed
 * only after everything has been read, so a failure halfway does not pass as a complete list.
 */
#include "server/controllers/uR3302RequestEvents.h"

#include "KroShare/uKroClock.h"
#include "server/alarms/uMeasurementCodeConv.h"
#include "server/controllers/uR3302Connection.h"
#include "server/controllers/uR3302RequestResults.h"

namespace {

bool TakesThermalRunawayDetails(int alarmDefinitionId)
{
    return alarmDefinitionId == 94 || alarmDefinitionId == 95 || alarmDefinitionId == 96 || alarmDefinitionId == 98;
}

// The default of 0 for a missing member is the Unix time for the start of 1970.
TDateTime UnixMember(const nlohmann::json &object, std::string_view name)
{
    return UnixToDelphiTimestamp(TJSONUtils::ReadJSONNumber(&object, name, 0));
}

// These values are read as text, and a missing one is converted from "nan", so it cannot be taken
// for a measured 0.
float NumberText(const nlohmann::json &object, std::string_view name)
{
    return R3302StringToFloat(TJSONUtils::ReadJSONStringByName(&object, name, "nan"));
}

} // namespace

void TR3302RequestEvents::DoExecute()
{
    TR3302ResultsGuard results(FData);
    // Errors of the connection pass through unchanged, because this call stands outside the try
    // block.
    const std::optional<nlohmann::json> reply = Connection().Get("api-velto-v1.0/alarms");
    if (!reply)
        throw ECvR3302RequestError("[Request][Alarms]Bad JSON Data");
    const nlohmann::json &document = TJSONUtils::AsObject(&*reply);
    try {
        // Whatever Exception comes out of the alarm list is given the one message below. The
        // object check above stays outside, so its error keeps its own text.
        ReadAlarms(document);
    } catch (const Exception &) {
        throw ECvR3302RequestError("[Request][Alarms]Bad JSON Data");
    }
    results.Commit();
}

void TR3302RequestEvents::ReadAlarms(const nlohmann::json &document)
{
    const bool hasTRPStatus = CheckJSONFieldByName(&document, "trp_status");
    for (const nlohmann::json &alarm : TJSONUtils::ListMember(document, "active_alarms")) {
        // Called only for its check: an alarm that is not an object ends the read before an entry
        // is added for it.
        TJSONUtils::AsObject(&alarm);
        TR3302EventDetail &detail = *FData.Add();
        detail.SetR3302ID(Connection().MonitorId());
        detail.SetAlarmDefinitionId(ReadJSONNumber(&alarm, "alarm_definition_id", 0));
        detail.SetScopeHierarchyId(ReadJSONNumber(&alarm, "scope_hierarchy_id", 0));
        detail.SetTimestamp(UnixMember(alarm, "timestamp"));
        detail.SetLocalTimestamp(UnixMember(alarm, "timestamp_local"));
        detail.SetReceivedTimestamp(Now());
        detail.SetMinValue(NumberText(alarm, "min"));
        detail.SetMaxValue(NumberText(alarm, "max"));
        detail.SetRange1(NumberText(alarm, "range_v1"));
        detail.SetRange2(NumberText(alarm, "range_v2"));
        detail.SetTRPAvailable(false);
        detail.EndUpdate();
        if (!hasTRPStatus || !TakesThermalRunawayDetails(detail.GetAlarmDefinitionId()))
            continue;
        // With several entries for the string the last one wins.
        for (const nlohmann::json &entry : TJSONUtils::ListMember(document, "trp_status")) {
            TJSONUtils::AsObject(&entry);
            // The entry belongs to the alarm when its string_sh_id equals the alarm's scope
            // hierarchy id: an alarm with scope 7 takes the entry with 7 and skips one with 8.
            if (ReadJSONNumber(&entry, "string_sh_id", 0) != detail.GetScopeHierarchyId())
                continue;
            detail.SetTRPAvailable(true);
            detail.SetTRPControllerTime(UnixMember(entry, "controller_time"));
            // The flag records whether the member was there, so an absent start time stays
            // distinct from a time of 0.
            detail.SetTRPHasSignalStartAt(CheckJSONFieldByName(&entry, "signal_start_at"));
            if (detail.GetTRPHasSignalStartAt())
                detail.SetTRPSignalStartAt(UnixMember(entry, "signal_start_at"));
            detail.SetTRPHasWarningStartedAt(CheckJSONFieldByName(&entry, "warning_started_at"));
            if (detail.GetTRPHasWarningStartedAt())
                detail.SetTRPWarningStartedAt(UnixMember(entry, "warning_started_at"));
        }
    }
}
