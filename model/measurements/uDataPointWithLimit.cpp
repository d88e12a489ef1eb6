#include "model/measurements/uDataPointWithLimit.h"

#include "model/inputs/uMeasurementBasics.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDataPointWithLimit, TDataPointWithLimit_RulesBase, "DataPointWithLimit",
                        "DataPointWithLimitID", 1, TDataPointWithLimit_FIELDS)

void TDataPointWithLimit::TakePoint(const TDataPoint &point, const std::string &deviceName)
{
    TItemUpdate bracket(*this);
    SetTimestamp(point.GetTimestamp());
    SetMeasurementType(point.GetMeasurementType());
    SetR3300ID(point.GetR3300ID());
    SetStringNumber(point.GetStringNumber());
    SetMonoblockNumber(point.GetMonoblockNumber());
    SetRawValue(point.GetRawValue());
    SetValue(point.GetValue());
    SetIsProcessing(point.GetIsProcessing());
    SetIsProcessingNext(point.GetIsProcessingNext());
    SetDeviceInputId(point.GetDeviceInputId());
    SetDeviceName(deviceName);
}

int TDataPointWithLimit::LimitsStringStateFor(const TDataPoint &point, int stringState)
{
    return stringState == ssUnknown ? point.GetStringState() : stringState;
}

void TDataPointWithLimit::ApplyLimits(int limitsStringState, double lowLimit, double highLimit, double lowWarning,
                                      double highWarning)
{
    TItemUpdate bracket(*this);
    SetLimitsStringState(limitsStringState);
    SetLowLimit(lowLimit);
    SetHighLimit(highLimit);
    SetLowWarning(lowWarning);
    SetHighWarning(highWarning);
    SetInAlarm(IsBeyondLimits(GetValue(), lowLimit, highLimit));
    SetInWarning(IsBeyondLimits(GetValue(), lowWarning, highWarning));
}

bool TDataPointWithLimit::IsBeyondLimits(double value, double lowLimit, double highLimit)
{
    if (!IsValidMeasurement(value))
        return false;
    return (lowLimit != NoMeasurementValue && value < lowLimit) ||
           (highLimit != NoMeasurementValue && value > highLimit);
}

} // namespace model
