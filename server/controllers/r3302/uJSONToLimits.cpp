/*
 * Turns a limits document into limit and threshold records. Parse reads the version first, because
 * later records are stamped with it, and then hands each list entry to one of the Add methods.
 * These read numbers through Float and Integer, which put the no-value marker in place of null.
 */
#include "server/controllers/r3302/uJSONToLimits.h"

#include "model/inputs/uMeasurementBasics.h"
#include "server/controllers/r3302/uJSONUtils.h"

namespace server {

namespace {

using json = nlohmann::json;

// Drops the flag of ReadFloat, so callers recognise a null only by the marker value.
float Float(const json &object, std::string_view name)
{
    float value = 0;
    TJSONToLimits::ReadFloat(object, name, value);
    return value;
}

// Whole-number counterpart of Float; a null id or state therefore also becomes -1000000.
int Integer(const json &object, std::string_view name)
{
    int value = 0;
    TJSONToLimits::ReadInteger(object, name, value);
    return value;
}

} // namespace

bool TJSONToLimits::ReadFloat(const json &object, std::string_view name, float &value)
{
    // Null is tested first because SingleMember takes only a number. A missing member already
    // raises in Member.
    if (TJSONUtils::Member(object, name).is_null()) {
        value = static_cast<float>(NoMeasurementValue);
        return false;
    }
    value = TJSONUtils::SingleMember(object, name);
    return true;
}

bool TJSONToLimits::ReadInteger(const json &object, std::string_view name, int &value)
{
    if (TJSONUtils::Member(object, name).is_null()) {
        value = static_cast<int>(NoMeasurementValue);
        return false;
    }
    value = TJSONUtils::IntegerMember(object, name);
    return true;
}

// Lists are handled one after the other, so a bad entry leaves the records of everything before
// it.
void TJSONToLimits::Parse()
{
    const json &document = Document();
    const json &limits = TJSONUtils::ListMember(document, "limits");
    // Read without the null substitute, unlike the numbers of the entries, and before the loops
    // that use it.
    FLimitsVersion = TJSONUtils::IntegerMember(document, "version");
    for (const json &entry : limits)
        AddLimit(entry, false);
    // Ohmic limits go into the same list as the ordinary ones, after them, and only they carry the
    // version.
    for (const json &entry : TJSONUtils::ListMember(document, "ohmic_limits"))
        AddLimit(entry, true);
    for (const json &entry : TJSONUtils::ListMember(document, "string_state_thresholds"))
        AddThreshold(entry);
    // The only list that may be missing; the other three raise when they are not there.
    if (document.contains("string_state_thresholds_v2"))
        for (const json &entry : TJSONUtils::ListMember(document, "string_state_thresholds_v2"))
            AddThresholdV2(entry);
}

// Serves both kinds of limit. Without stampVersion the record keeps the version it was created
// with.
void TJSONToLimits::AddLimit(const json &entry, bool stampVersion)
{
    // Read in full before the record is made: a bad entry adds nothing.
    const float criticalHigh = Float(entry, "crit_high");
    const float criticalLow = Float(entry, "crit_low");
    const float warningHigh = Float(entry, "warn_high");
    const float warningLow = Float(entry, "warn_low");
    const int scopeHierarchyId = Integer(entry, "sh_id");
    const int measurementTypeId = Integer(entry, "measurement_type_id");
    const int stringState = Integer(entry, "string_state");
    TR3302Limit &limit = *FLimits.Add();
    TItemUpdate bracket(limit, false);
    limit.SetCriticalHigh(criticalHigh);
    limit.SetCriticalLow(criticalLow);
    limit.SetMeasurementTypeId(measurementTypeId);
    limit.SetSHID(scopeHierarchyId);
    limit.SetStringState(stringState);
    limit.SetWarningHigh(warningHigh);
    limit.SetWarningLow(warningLow);
    if (stampVersion)
        limit.SetVersion(FLimitsVersion);
}

// Reads all members before Add, as AddLimit does, and always stamps the version.
void TJSONToLimits::AddThreshold(const json &entry)
{
    const int scopeHierarchyId = Integer(entry, "sh_id");
    const float chargeCurrent = Float(entry, "charge_current");
    const float dischargeCurrent = Float(entry, "discharge_current");
    const float floatVoltage = Float(entry, "float_voltage");
    TR3302StringStateThreshold &threshold = *FThresholds.Add();
    TItemUpdate bracket(threshold, false);
    threshold.SetSHID(scopeHierarchyId);
    threshold.SetChargeCurrent(chargeCurrent);
    threshold.SetDischargeCurrent(dischargeCurrent);
    threshold.SetFloatVoltage(floatVoltage);
    threshold.SetVersion(FLimitsVersion);
}

// Also reads before adding, but sets no version on the record.
void TJSONToLimits::AddThresholdV2(const json &entry)
{
    const int scopeHierarchyId = Integer(entry, "sh_id");
    const float chargeHysteresis = Float(entry, "charge_hysteresis");
    const float chargeThreshold = Float(entry, "charge_threshold");
    const float dischargeHysteresis = Float(entry, "discharge_hysteresis");
    const float dischargeThreshold = Float(entry, "discharge_threshold");
    const float floatHysteresis = Float(entry, "float_hysteresis");
    const float floatThreshold = Float(entry, "float_threshold");
    TR3302StringStateThresholdV2 &threshold = *FThresholdV2s.Add();
    TItemUpdate bracket(threshold, false);
    threshold.SetSHID(scopeHierarchyId);
    threshold.SetChargeHysteresis(chargeHysteresis);
    threshold.SetChargeThreshold(chargeThreshold);
    threshold.SetDischargeHysteresis(dischargeHysteresis);
    threshold.SetDischargeThreshold(dischargeThreshold);
    threshold.SetFloatHysteresis(floatHysteresis);
    threshold.SetFloatThreshold(floatThreshold);
}

} // namespace server
