#pragma once

// Whether the latest readings of a battery string lie within its limits
// (true = healthy), for the colours of the dashboard, and the string state
// from the thresholds of its inputs (GetStringStateUsingThresholds, kept
// with the records). Free functions without state.
//
// A limit of -1000000 (or any value that is not a reading) is not set. A
// reading is below a limit when it is smaller by more than 0.0001, above it
// when larger by more than 0.0001.

#include "model/limits/uStringLimit.h"
#include "model/limits/uStringStateThresholds.h"
#include "model/measurements/uStringRTData.h"
#include "model/uModelNamespace.h"

namespace model {

// By Mode: "Float", "Charge" and "Discharge" take the voltage band of that
// state; any other mode is healthy. A voltage that is a code is not.
bool CheckStringVoltageReadings(const TStringRTData &realTime, const TStringLimit &limits);
// "Float" and "Idle" against CurrentMaxFloat, "Charge" against
// CurrentMaxCharge, "Discharge" against CurrentMinDischarge (from below);
// any other mode is healthy. A current that is a code is not.
bool CheckStringCurrentReadings(const TStringRTData &realTime, const TStringLimit &limits);
// Against TempMin and TempMax in every mode; a temperature that is a code,
// or 64000 and above, is not healthy.
bool CheckStringTemperatureReadings(const TStringRTData &realTime, const TStringLimit &limits);

} // namespace model
