#pragma once

#include "model/inputs/uDeviceInput.h"

// A monoblock's ambient temperature; no configuration reader makes it.

#define TDeviceInputMBAmbientTemp_FIELDS(F)

class TDeviceInputMBAmbientTemp : public TDeviceInput {
    KRO_ITEM(TDeviceInputMBAmbientTemp, TDeviceInput, TDeviceInputMBAmbientTemp_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMBAmbientTemp, TDeviceInputMBAmbientTemp_FIELDS)

class TDeviceInputMBAmbientTemps : public TItems {
    KRO_ITEMS(TDeviceInputMBAmbientTemps, TDeviceInputMBAmbientTemp)
};
