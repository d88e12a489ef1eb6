#include "model/measurements/uDataPoint.h"

#include "model/inputs/uMeasurementBasics.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDataPoint, TDataPoint_RulesBase, "DataPoint", "DataPointID", 1, TDataPoint_FIELDS)

void TDataPoint::ApplyErrorCode(int errorCode)
{
    if (errorCode > 0 && !IsValidMeasurement(GetValue()))
        SetValue(GetValue() - errorCode);
}

} // namespace model
