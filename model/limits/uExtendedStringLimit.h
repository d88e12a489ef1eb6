#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The limits of one device input in one charge state (1 idle, 2 float,
// 3 charge, 4 discharge), as a row of a string's limits. DeviceInputType is
// the input's measurement type as decimal text; SHID its scope-hierarchy id
// and MTID its R3302 measurement type. -1000000 is a limit that is not set.

#define TExtendedStringLimit_FIELDS(F) \
    F(Integer, ExtendedStringLimitID)  \
    F(Integer, DeviceInputId)          \
    F(String<3>, DeviceInputType)      \
    F(Integer, SHID)                   \
    F(Integer, MTID)                   \
    F(Integer, StringState)            \
    F(Double, Min)                     \
    F(Double, Max)                     \
    F(Double, WarnMin)                 \
    F(Double, WarnMax)

namespace model {

class TExtendedStringLimit : public TItem {
    KRO_ITEM(TExtendedStringLimit, TItem, TExtendedStringLimit_FIELDS)
};
KRO_ITEM_RULES(TExtendedStringLimit, TExtendedStringLimit_FIELDS)

class TExtendedStringLimits : public TItems {
    KRO_ITEMS(TExtendedStringLimits, TExtendedStringLimit)
};

} // namespace model
