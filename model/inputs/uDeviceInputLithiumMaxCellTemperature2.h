#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The second highest cell temperature of a lithium string.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMaxCellTemperature2_FIELDS(F)

namespace model {

class TDeviceInputLithiumMaxCellTemperature2 : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMaxCellTemperature2, TDeviceInput, TDeviceInputLithiumMaxCellTemperature2_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMaxCellTemperature2, TDeviceInputLithiumMaxCellTemperature2_FIELDS)

class TDeviceInputLithiumMaxCellTemperature2s : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMaxCellTemperature2s, TDeviceInputLithiumMaxCellTemperature2)
};

} // namespace model
