#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The difference between a battery string's ambient and block temperatures.

#define TDeviceInputAmbientToBlockTemp_FIELDS(F)

namespace model {

class TDeviceInputAmbientToBlockTemp : public TDeviceInput {
    KRO_ITEM(TDeviceInputAmbientToBlockTemp, TDeviceInput, TDeviceInputAmbientToBlockTemp_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputAmbientToBlockTemp, TDeviceInputAmbientToBlockTemp_FIELDS)

class TDeviceInputAmbientToBlockTemps : public TItems {
    KRO_ITEMS(TDeviceInputAmbientToBlockTemps, TDeviceInputAmbientToBlockTemp)
};

} // namespace model
