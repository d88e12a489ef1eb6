/*
 * Declares an input kind with an empty field list of its own, together with its list class.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The ambient temperature of a battery string.

#define TDeviceInputAmbientTemperature_FIELDS(F)

namespace model {

class TDeviceInputAmbientTemperature : public TDeviceInput {
    // Everything the record holds comes from TDeviceInput; only the class marks the kind.
    KRO_ITEM(TDeviceInputAmbientTemperature, TDeviceInput, TDeviceInputAmbientTemperature_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputAmbientTemperature, TDeviceInputAmbientTemperature_FIELDS)

class TDeviceInputAmbientTemperatures : public TItems {
    KRO_ITEMS(TDeviceInputAmbientTemperatures, TDeviceInputAmbientTemperature)
};

} // namespace model
