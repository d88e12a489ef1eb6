#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The voltage-sense difference of a lithium string.

#define TDeviceInputLithiumStringVoltageSenseDiff_FIELDS(F)

namespace model {

class TDeviceInputLithiumStringVoltageSenseDiff : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumStringVoltageSenseDiff, TDeviceInput, TDeviceInputLithiumStringVoltageSenseDiff_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumStringVoltageSenseDiff, TDeviceInputLithiumStringVoltageSenseDiff_FIELDS)

class TDeviceInputLithiumStringVoltageSenseDiffs : public TItems {
    KRO_ITEMS(TDeviceInputLithiumStringVoltageSenseDiffs, TDeviceInputLithiumStringVoltageSenseDiff)
};

} // namespace model
