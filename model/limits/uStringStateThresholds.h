#pragma once

#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/uModelNamespace.h"

namespace model {

// The operating state of a string from one voltage and one current reading
// and the thresholds of its string-voltage and string-current inputs:
// discharge below DischargeThreshold, else charge above ChargeThreshold,
// else float at or above FloatVoltage, else idle. Comparisons are exact.
TStringState GetStringStateUsingThresholds(const TDeviceInputStringVoltage &stringVoltageInput,
                                           const TDeviceInputCurrent &currentInput, double voltage, double current);

} // namespace model
