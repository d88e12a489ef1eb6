#include "model/limits/uStringStateThresholds.h"

namespace model {

TStringState GetStringStateUsingThresholds(const TDeviceInputStringVoltage &stringVoltageInput,
                                           const TDeviceInputCurrent &currentInput, double voltage, double current)
{
    if (current < currentInput.GetDischargeThreshold())
        return ssDischarge;
    if (current > currentInput.GetChargeThreshold())
        return ssCharge;
    if (voltage >= stringVoltageInput.GetFloatVoltage())
        return ssFloat;
    return ssIdle;
}

} // namespace model
