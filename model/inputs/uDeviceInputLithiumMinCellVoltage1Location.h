#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// Where the lowest cell voltage of a lithium string lies.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMinCellVoltage1Location_FIELDS(F)

namespace model {

class TDeviceInputLithiumMinCellVoltage1Location : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMinCellVoltage1Location, TDeviceInput,
             TDeviceInputLithiumMinCellVoltage1Location_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMinCellVoltage1Location, TDeviceInputLithiumMinCellVoltage1Location_FIELDS)

class TDeviceInputLithiumMinCellVoltage1Locations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMinCellVoltage1Locations, TDeviceInputLithiumMinCellVoltage1Location)
};

} // namespace model
