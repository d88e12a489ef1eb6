#pragma once

#include "model/inputs/uDeviceInput.h"

// A monoblock's ambient temperature; no configuration reader makes it.

#define TDeviceInputMBAmbientT_FIELDS(F)

class TDeviceInputMBAmbientT : public TDeviceInput {
    KRO_ITEM(TDeviceInputMBAmbientT, TDeviceInput, TDeviceInputMBAmbientT_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMBAmbientT, TDeviceInputMBAmbientT_FIELDS)

class TDeviceInputMBAmbientTs : public TItems {
    KRO_ITEMS(TDeviceInputMBAmbientTs, TDeviceInputMBAmbientT)
};
