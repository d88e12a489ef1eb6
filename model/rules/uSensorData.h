#pragma once

#include "KroShare/uItemClass.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/uModelNamespace.h"

#include <cstddef>
#include <cstdint>

namespace model {

// What one sensor of a discharge measures.
enum TSensorDataType : std::uint8_t {
    stStrVoltage = 0,
    stStrCurrent = 1,
    stStrTemp = 2,
    stMBVoltage = 3,
};

// The downloaded data of one sensor of a discharge: its header and samples,
// the string and channel it belongs to and what it measures. The discharge
// data of a string and the discharge report build their collections of
// sensors from these. Kept in memory only, never stored.
//
// The record owns its samples and its header. Setting the samples copies
// the given list's records; setting nullptr empties them. Setting a header
// copies it into the held one, unless the given header is in state
// isReplacement (or none is held), which the record then takes over;
// nullptr leaves the record without a header.

#define TSensorData_FIELDS(F)                   \
    F(List<TDeviceInputDataDetails>, Data)      \
    F(Item<TDeviceInputDataHeader>, DataHeader) \
    F(Byte, SensorType)                         \
    F(Integer, StringIndex)                     \
    F(String<>, DeviceName)                     \
    F(Integer, ChannelNumber)

class TSensorData : public TItem {
    KRO_ITEM(TSensorData, TItem, TSensorData_FIELDS)

    void SetData(std::nullptr_t);
};
KRO_ITEM_RULES(TSensorData, TSensorData_FIELDS)

// A new record starts with an empty header; "Sensor Type" as its name.
struct TSensorData_Rules : TSensorData_RulesBase {
    static void InitializeInstance(TSensorData &sensor);
    static std::string GetDisplayName(const TSensorData &sensor);
};

class TSensorDatas : public TItems {
    KRO_ITEMS(TSensorDatas, TSensorData)
};

} // namespace model
