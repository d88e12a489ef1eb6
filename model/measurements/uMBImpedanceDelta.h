#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The change of one monoblock's ohmic value between the means of two
// windows of days, and of the second mean against the monoblock's
// baseline, in percent, with the allowed changes. A mean or change that
// cannot be given holds NoMeasurementValue. InAlarm is 1 when a change
// exceeds its limit. Never stored; its object version is 0. The field names
// are part of record XML as they are spelt, BaselinetoDate2Delta included.

#define TMBImpedanceDelta_FIELDS(F)       \
    F(Integer, MBImpedanceDeltaID)        \
    F(Integer, StringNum)                 \
    F(Integer, MBNum)                     \
    F(Single, BaseImpedance)              \
    F(Single, Date1AvgImpedance)          \
    F(Single, Date1Temperature)           \
    F(Single, Date2AvgImpedance)          \
    F(Single, Date1ToDate2Delta)          \
    F(Single, Date2Temperature)           \
    F(Single, BaselinetoDate2Delta)       \
    F(Single, Date1ToDate2HighLimit)      \
    F(Single, Date1ToDate2LowLimit)       \
    F(Single, BaselineToDate2Limit)       \
    F(Integer, InAlarm)

namespace model {

class TMBImpedanceDelta : public TItem {
    KRO_ITEM(TMBImpedanceDelta, TItem, TMBImpedanceDelta_FIELDS)
};
KRO_ITEM_RULES(TMBImpedanceDelta, TMBImpedanceDelta_FIELDS)

class TMBImpedanceDeltas : public TItems {
    KRO_ITEMS(TMBImpedanceDeltas, TMBImpedanceDelta)
};

} // namespace model
