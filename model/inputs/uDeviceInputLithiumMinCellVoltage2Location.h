#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// Where the second lowest cell voltage of a lithium string lies.
// Not a stored class: saved through the tables of TDeviceInput, it loads
// back as a TDeviceInput.

#define TDeviceInputLithiumMinCellVoltage2Location_FIELDS(F)

namespace model {

class TDeviceInputLithiumMinCellVoltage2Location : public TDeviceInput {
    KRO_ITEM(TDeviceInputLithiumMinCellVoltage2Location, TDeviceInput,
             TDeviceInputLithiumMinCellVoltage2Location_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumMinCellVoltage2Location, TDeviceInputLithiumMinCellVoltage2Location_FIELDS)

class TDeviceInputLithiumMinCellVoltage2Locations : public TItems {
    KRO_ITEMS(TDeviceInputLithiumMinCellVoltage2Locations, TDeviceInputLithiumMinCellVoltage2Location)
};

} // namespace model
