/*
 * Declares the monoblock voltage input and its list. The rules class derives from the rules base
 * made here, so its header includes this one, not the reverse.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The voltage of a monoblock.

#define TDeviceInputMonoblockVoltage_FIELDS(F)

namespace model {

class TDeviceInputMonoblockVoltage : public TDeviceInput {
    KRO_ITEM(TDeviceInputMonoblockVoltage, TDeviceInput, TDeviceInputMonoblockVoltage_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMonoblockVoltage, TDeviceInputMonoblockVoltage_FIELDS)

class TDeviceInputMonoblockVoltages : public TItems {
    KRO_ITEMS(TDeviceInputMonoblockVoltages, TDeviceInputMonoblockVoltage)
};

} // namespace model
