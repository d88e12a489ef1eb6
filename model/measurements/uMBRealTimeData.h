#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A single live monoblock value with the kind of request that produced it
// and its ohmic-measurement flags. Registered so that it can travel as
// record XML; nothing makes one.

#define TMBRealTimeData_FIELDS(F)   \
    F(Integer, MBRealTimeDataID)    \
    F(Integer, MeasurementType)     \
    F(Integer, RequestType)         \
    F(Integer, R3300ID)             \
    F(Integer, StringNumber)        \
    F(Integer, MonoblockNumber)     \
    F(Integer, DeviceInputId)       \
    F(Word, RawValue)               \
    F(Single, Value)                \
    F(Boolean, IsProcessing)        \
    F(Boolean, IsProcessingNext)    \
    F(Boolean, IsDoingImpedance)    \
    F(Boolean, IsImpedanceNext)

namespace model {

class TMBRealTimeData : public TItem {
    KRO_ITEM(TMBRealTimeData, TItem, TMBRealTimeData_FIELDS)
};
KRO_ITEM_RULES(TMBRealTimeData, TMBRealTimeData_FIELDS)

class TMBRealTimeDatas : public TItems {
    KRO_ITEMS(TMBRealTimeDatas, TMBRealTimeData)
};

} // namespace model
