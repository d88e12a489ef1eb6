#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// A monoblock's ambient temperature; no configuration reader makes it.

#define TDeviceInputMBAmbientT_FIELDS(F)

namespace model {

class TDeviceInputMBAmbientT : public TDeviceInput {
    KRO_ITEM(TDeviceInputMBAmbientT, TDeviceInput, TDeviceInputMBAmbientT_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMBAmbientT, TDeviceInputMBAmbientT_FIELDS)

class TDeviceInputMBAmbientTs : public TItems {
    KRO_ITEMS(TDeviceInputMBAmbientTs, TDeviceInputMBAmbientT)
};

} // namespace model
