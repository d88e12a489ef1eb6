#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The values of one device input over one period: the lowest, highest and
// mean value, and for an R3302 the instantaneous value of the log row.
// Min and Max hold NoMeasurementValue where the controller gave none;
// Average may carry a controller error code (uMeasurementBasics.h).
//
// An R3302 summary names the log row it came from: ID1 the controller's
// R3300ID, ID2 the string number, ID3 the row's log identifier (seconds
// since 1970, see uLogIdentifier.h). R3300 summaries leave them 0. The
// field order is read by the direct SQL paths and must not change.

#define TDeviceInputSummary_FIELDS(F)  \
    F(Integer, DeviceInputSummaryID)   \
    F(DateTime, InputTime)             \
    F(Single, Min)                     \
    F(Single, Max)                     \
    F(Single, Average)                 \
    F(Integer, DeviceInputID)          \
    F(Integer, ID1)                    \
    F(Integer, ID2)                    \
    F(Integer, ID3)                    \
    F(Single, Instantaneous)

namespace model {

class TDeviceInputSummary : public TItem {
    KRO_ITEM(TDeviceInputSummary, TItem, TDeviceInputSummary_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputSummary, TDeviceInputSummary_FIELDS)

class TDeviceInputSummarys : public TItems {
    KRO_ITEMS(TDeviceInputSummarys, TDeviceInputSummary)

    // By list position; nullptr for an empty list.
    TDeviceInputSummary *GetLast() const;
};

} // namespace model
