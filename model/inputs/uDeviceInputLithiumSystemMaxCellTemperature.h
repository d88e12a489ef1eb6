#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The highest cell temperature of a lithium battery system.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumSystemMaxCellTemperature_FIELDS(F)

namespace model {

class TDeviceInputLithiumSystemMaxCellTemperature : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumSystemMaxCellTemperature, TDeviceInput,
             TDeviceInputLithiumSystemMaxCellTemperature_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumSystemMaxCellTemperature, TDeviceInputLithiumSystemMaxCellTemperature_FIELDS)

class TDeviceInputLithiumSystemMaxCellTemperatures : public TItems {
    KRO_ITEMS(TDeviceInputLithiumSystemMaxCellTemperatures, TDeviceInputLithiumSystemMaxCellTemperature)
};

} // namespace model
