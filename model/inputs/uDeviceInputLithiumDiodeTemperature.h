/*
 * Declares the lithium diode temperature kind and its list.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The diode temperature of a lithium string.

#define TDeviceInputLithiumDiodeTemperature_FIELDS(F)

namespace model {

class TDeviceInputLithiumDiodeTemperature : public TDeviceInput {
    // Derives straight from TDeviceInput with no fields added, so it shares nothing further with
    // the other temperature kinds.
    KRO_ITEM(TDeviceInputLithiumDiodeTemperature, TDeviceInput, TDeviceInputLithiumDiodeTemperature_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumDiodeTemperature, TDeviceInputLithiumDiodeTemperature_FIELDS)

class TDeviceInputLithiumDiodeTemperatures : public TItems {
    KRO_ITEMS(TDeviceInputLithiumDiodeTemperatures, TDeviceInputLithiumDiodeTemperature)
};

} // namespace model
