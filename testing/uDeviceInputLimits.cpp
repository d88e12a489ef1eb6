/*
 * Writes the no-value marker into the limits and warnings of an input by running one list of
 * setters.
 */
#include "testing/uDeviceInputLimits.h"

#include "model/inputs/uMeasurementBasics.h"

using namespace model;

void ClearDeviceInputLimits(TDeviceInput &input)
{
    constexpr auto None = static_cast<float>(NoMeasurementValue);
    // The braced list compiles only while its setters share one signature, since the element type
    // is deduced from them all. A setter missing from the list leaves its field as it was.
    for (auto set : {&TDeviceInput::SetFloatLimitHigh, &TDeviceInput::SetFloatLimitLow,
                     &TDeviceInput::SetChgDchgLimitHighx, &TDeviceInput::SetChgDchgLimitLowx,
                     &TDeviceInput::SetIdleLimitLow, &TDeviceInput::SetIdleLimitHigh,
                     &TDeviceInput::SetChgLimitHigh, &TDeviceInput::SetChgLimitLow,
                     &TDeviceInput::SetDchgLimitHigh, &TDeviceInput::SetDchgLimitLow,
                     &TDeviceInput::SetWarnFloatHigh, &TDeviceInput::SetWarnFloatLow,
                     &TDeviceInput::SetWarnChgHigh, &TDeviceInput::SetWarnChgLow,
                     &TDeviceInput::SetWarnDchgHigh, &TDeviceInput::SetWarnDchgLow,
                     &TDeviceInput::SetWarnIdleLow, &TDeviceInput::SetWarnIdleHigh})
        (input.*set)(None);
}
