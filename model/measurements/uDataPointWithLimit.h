#pragma once

#include "KroShare/uItemClass.h"
#include "model/measurements/uDataPoint.h"
#include "model/uModelNamespace.h"

#include <string>

// A reading with the limits of its input for one string state and the alarm
// and warning flags that follow from them. A limit of -1000000 is not set.
// StringLimit is carried and copied with the point; nothing fills it.
// Transferred only.

#define TDataPointWithLimit_FIELDS(F)   \
    F(Integer, DataPointWithLimitID)    \
    F(Integer, MeasurementType)         \
    F(DateTime, Timestamp)              \
    F(Integer, StringLimit)             \
    F(Integer, R3300ID)                 \
    F(Integer, StringNumber)            \
    F(Integer, MonoblockNumber)         \
    F(Integer, DeviceInputId)           \
    F(String<64>, DeviceName)           \
    F(Double, RawValue)                 \
    F(Double, Value)                    \
    F(Boolean, IsProcessing)            \
    F(Boolean, IsProcessingNext)        \
    F(Integer, LimitsStringState)       \
    F(Double, LowLimit)                 \
    F(Double, HighLimit)                \
    F(Double, LowWarning)               \
    F(Double, HighWarning)              \
    F(Boolean, InWarning)               \
    F(Boolean, InAlarm)

namespace model {

class TDataPointWithLimit : public TItem {
    KRO_ITEM(TDataPointWithLimit, TItem, TDataPointWithLimit_FIELDS)

    // Takes the reading of the point and the name of its input.
    void TakePoint(const TDataPoint &point, const std::string &deviceName);

    // The string state whose limits apply to the point when the caller asks
    // for stringState: the point's own state when asked for ssUnknown.
    static int LimitsStringStateFor(const TDataPoint &point, int stringState);

    // Stores the input's limits and warning levels for the string state
    // and sets the flags from the value held: a value that is no reading is
    // neither in alarm nor in warning; a value equal to a limit is inside.
    void ApplyLimits(int limitsStringState, double lowLimit, double highLimit, double lowWarning,
                     double highWarning);

    // A reading strictly below a set low limit or strictly above a set high
    // limit; no value and error codes never are.
    static bool IsBeyondLimits(double value, double lowLimit, double highLimit);
};
KRO_ITEM_RULES(TDataPointWithLimit, TDataPointWithLimit_FIELDS)

class TDataPointWithLimits : public TItems {
    KRO_ITEMS(TDataPointWithLimits, TDataPointWithLimit)
};

} // namespace model
