#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One reading of one device input: a live value, or a summary turned into a
// point for a graph. Values are in the unit of the measurement type, with
// the no-value and error codes of uMeasurementBasics. Transferred only.

#define TDataPoint_FIELDS(F)        \
    F(Integer, DataPointID)         \
    F(Integer, MeasurementType)     \
    F(DateTime, Timestamp)          \
    F(Integer, R3300ID)             \
    F(Integer, StringNumber)        \
    F(Integer, MonoblockNumber)     \
    F(Integer, StringState)         \
    F(Integer, DeviceInputId)       \
    F(Double, Value)                \
    F(Word, RawValue)               \
    F(Boolean, IsProcessing)        \
    F(Boolean, IsProcessingNext)

namespace model {

class TDataPoint : public TItem {
    KRO_ITEM(TDataPoint, TItem, TDataPoint_FIELDS)

    // Marks a point that holds no reading with the error the controller
    // reports for its input: -1000000 with error 3 becomes -1000003. A
    // reading, and an error of 0 or less, leave the value alone; a negative
    // error would otherwise turn "no value" into a plausible reading.
    void ApplyErrorCode(int errorCode);
};
KRO_ITEM_RULES(TDataPoint, TDataPoint_FIELDS)

class TDataPoints : public TItems {
    KRO_ITEMS(TDataPoints, TDataPoint)
};

} // namespace model
