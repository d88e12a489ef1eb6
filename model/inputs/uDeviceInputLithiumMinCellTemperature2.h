#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The second lowest cell temperature of a lithium string.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMinCellTemperature2_FIELDS(F)

namespace model {

class TDeviceInputLithiumMinCellTemperature2 : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMinCellTemperature2, TDeviceInput, TDeviceInputLithiumMinCellTemperature2_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMinCellTemperature2, TDeviceInputLithiumMinCellTemperature2_FIELDS)

class TDeviceInputLithiumMinCellTemperature2s : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMinCellTemperature2s, TDeviceInputLithiumMinCellTemperature2)
};

} // namespace model
