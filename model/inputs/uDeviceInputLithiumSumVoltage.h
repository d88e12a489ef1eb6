#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The sum voltage of a lithium module's cells.

#define TDeviceInputLithiumSumVoltage_FIELDS(F)

namespace model {

class TDeviceInputLithiumSumVoltage : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumSumVoltage, TDeviceInput, TDeviceInputLithiumSumVoltage_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumSumVoltage, TDeviceInputLithiumSumVoltage_FIELDS)

class TDeviceInputLithiumSumVoltages : public TItems {
    KRO_ITEMS(TDeviceInputLithiumSumVoltages, TDeviceInputLithiumSumVoltage)
};

} // namespace model
