/*
 * Implements the discharge summary record and the two ends of its evaluation cycle: one function
 * clears the results before an evaluation, the other tells whether a header still needs one.
 */
#include "model/measurements/uDischargeSummaryHeader.h"

#include "model/inputs/uMeasurementBasics.h"

namespace model {

// The key is the base header's field; this level's own list has none.
KRO_ITEM_IMPLEMENTATION(TDischargeSummaryHeader, TDischargeSummaryHeader_RulesBase, "DischargeSummaryHeader",
                        "DeviceInputDataHeaderID", 21, TDischargeSummaryHeader_FIELDS)

void ResetDischargeEvaluation(TDischargeSummaryHeader &header)
{
    constexpr auto noValue = static_cast<float>(NoMeasurementValue);
    TItemUpdate bracket(header);
    header.SetStartTime(TDateTime());
    header.SetEndTime(TDateTime());
    header.SetEndStringVoltage(noValue);
    header.SetMinMBEndVoltage(noValue);
    header.SetMinMBEndVoltageNumber(-1);
    header.SetMBsBelowVLimit(0);
    header.SetMaxMBEndTemp(noValue);
    header.SetMaxMBEndTempNumber(-1);
    header.SetMBsAboveTLimit(0);
    header.SetAverageCurrent(noValue);
    header.SetAveragePower(noValue);
    header.SetTotalAh(noValue);
    header.SetVersion(DischargeEvaluationVersion);
}

// The reset already stamps the current version, so a header whose evaluation found no start stays
// due: version 3 without StartTime gives true, version 3 with one gives false.
bool NeedsDischargeEvaluation(const TDischargeSummaryHeader &header)
{
    return header.GetVersion() < DischargeEvaluationVersion || header.GetStartTime() == TDateTime();
}

} // namespace model
