#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The highest cell temperature of a lithium string.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMaxCellTemperature1_FIELDS(F)

namespace model {

class TDeviceInputLithiumMaxCellTemperature1 : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMaxCellTemperature1, TDeviceInput, TDeviceInputLithiumMaxCellTemperature1_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMaxCellTemperature1, TDeviceInputLithiumMaxCellTemperature1_FIELDS)

class TDeviceInputLithiumMaxCellTemperature1s : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMaxCellTemperature1s, TDeviceInputLithiumMaxCellTemperature1)
};

} // namespace model
