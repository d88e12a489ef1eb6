/*
 * Declares the post temperature input and its list by macro; the field list is empty, so the class
 * names no columns beyond those of TDeviceInput.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The post temperature of a monoblock.

#define TDeviceInputMBPostTemp_FIELDS(F)

namespace model {

class TDeviceInputMBPostTemp : public TDeviceInput {
    KRO_ITEM(TDeviceInputMBPostTemp, TDeviceInput, TDeviceInputMBPostTemp_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMBPostTemp, TDeviceInputMBPostTemp_FIELDS)

class TDeviceInputMBPostTemps : public TItems {
    KRO_ITEMS(TDeviceInputMBPostTemps, TDeviceInputMBPostTemp)
};

} // namespace model
