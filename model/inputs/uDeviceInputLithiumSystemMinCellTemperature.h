#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The lowest cell temperature of a lithium battery system.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumSystemMinCellTemperature_FIELDS(F)

namespace model {

class TDeviceInputLithiumSystemMinCellTemperature : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumSystemMinCellTemperature, TDeviceInput,
             TDeviceInputLithiumSystemMinCellTemperature_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumSystemMinCellTemperature, TDeviceInputLithiumSystemMinCellTemperature_FIELDS)

class TDeviceInputLithiumSystemMinCellTemperatures : public TItems {
    KRO_ITEMS(TDeviceInputLithiumSystemMinCellTemperatures, TDeviceInputLithiumSystemMinCellTemperature)
};

} // namespace model
