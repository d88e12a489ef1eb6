#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The lowest cell temperature of a lithium string.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMinCellTemperature1_FIELDS(F)

namespace model {

class TDeviceInputLithiumMinCellTemperature1 : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMinCellTemperature1, TDeviceInput, TDeviceInputLithiumMinCellTemperature1_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMinCellTemperature1, TDeviceInputLithiumMinCellTemperature1_FIELDS)

class TDeviceInputLithiumMinCellTemperature1s : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMinCellTemperature1s, TDeviceInputLithiumMinCellTemperature1)
};

} // namespace model
