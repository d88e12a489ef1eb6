#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// A monoblock's ambient temperature; no configuration reader makes it.

#define TDeviceInputMBAmbientTemp_FIELDS(F)

namespace model {

class TDeviceInputMBAmbientTemp : public TDeviceInput {
    KRO_ITEM(TDeviceInputMBAmbientTemp, TDeviceInput, TDeviceInputMBAmbientTemp_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMBAmbientTemp, TDeviceInputMBAmbientTemp_FIELDS)

class TDeviceInputMBAmbientTemps : public TItems {
    KRO_ITEMS(TDeviceInputMBAmbientTemps, TDeviceInputMBAmbientTemp)
};

} // namespace model
