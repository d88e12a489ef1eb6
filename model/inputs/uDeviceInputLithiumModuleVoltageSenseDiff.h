#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The voltage-sense difference of a lithium module.

#define TDeviceInputLithiumModuleVoltageSenseDiff_FIELDS(F)

namespace model {

class TDeviceInputLithiumModuleVoltageSenseDiff : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumModuleVoltageSenseDiff, TDeviceInput, TDeviceInputLithiumModuleVoltageSenseDiff_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumModuleVoltageSenseDiff, TDeviceInputLithiumModuleVoltageSenseDiff_FIELDS)

class TDeviceInputLithiumModuleVoltageSenseDiffs : public TItems {
    KRO_ITEMS(TDeviceInputLithiumModuleVoltageSenseDiffs, TDeviceInputLithiumModuleVoltageSenseDiff)
};

} // namespace model
