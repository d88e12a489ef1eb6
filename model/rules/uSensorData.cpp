/*
 * Implements a sensor record that starts out with a header of its own.
 */
#include "model/rules/uSensorData.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSensorData, TSensorData_Rules, "TSensorData", "StringIndex", 0, TSensorData_FIELDS)

void TSensorData::SetData(std::nullptr_t)
{
    SetData(TDeviceInputDataDetails());
}

void TSensorData_Rules::InitializeInstance(TSensorData &sensor)
{
    // No header is held yet, so the record takes over this one instead of copying it.
    auto header = TDeviceInputDataHeader::Create();
    header->EndUpdate();
    sensor.SetDataHeader(std::move(header));
}

std::string TSensorData_Rules::GetDisplayName(const TSensorData &)
{
    return "Sensor Type";
}

} // namespace model
