#pragma once

#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/uModelNamespace.h"

// The header of a string-voltage recording, extended by the results of the
// discharge evaluation: the span of the discharge proper, end values,
// counts of monoblocks beyond their limits, current, power and charge.
// A new header holds 0 in all of these; the evaluation first resets them to
// their not-evaluated values and then fills what the data allow. Stored as
// a row of the header table plus a row of its own level.

#define TDischargeSummaryHeader_FIELDS(F)  \
    F(DateTime, StartTime)                 \
    F(DateTime, EndTime)                   \
    F(Single, EndStringVoltage)            \
    F(Single, MinMBEndVoltage)             \
    F(Integer, MinMBEndVoltageNumber)      \
    F(Integer, MBsBelowVLimit)             \
    F(Single, MaxMBEndTemp)                \
    F(Integer, MaxMBEndTempNumber)         \
    F(Integer, MBsAboveTLimit)             \
    F(Single, AverageCurrent)              \
    F(Single, AveragePower)                \
    F(Single, TotalAh)                     \
    F(Integer, Version)

namespace model {

class TDischargeSummaryHeader : public TDeviceInputDataHeader {
    KRO_ITEM(TDischargeSummaryHeader, TDeviceInputDataHeader, TDischargeSummaryHeader_FIELDS)
};
KRO_ITEM_RULES(TDischargeSummaryHeader, TDischargeSummaryHeader_FIELDS)

class TDischargeSummaryHeaders : public TItems {
    KRO_ITEMS(TDischargeSummaryHeaders, TDischargeSummaryHeader)
};

// The version of the discharge evaluation; headers evaluated by an older
// one are evaluated again.
inline constexpr int DischargeEvaluationVersion = 3;

// Sets the evaluation's fields to their not-evaluated values and Version
// to DischargeEvaluationVersion: no span, no values (NoMeasurementValue),
// no monoblock (-1), no counts.
void ResetDischargeEvaluation(TDischargeSummaryHeader &header);

// Whether the header was evaluated by an older evaluation or never (no
// start of the discharge).
bool NeedsDischargeEvaluation(const TDischargeSummaryHeader &header);

} // namespace model
