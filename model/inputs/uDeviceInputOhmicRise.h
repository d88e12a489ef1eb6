#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The rise of a monoblock's ohmic value over its baseline.

#define TDeviceInputOhmicRise_FIELDS(F)

namespace model {

class TDeviceInputOhmicRise : public TDeviceInput {
    KRO_ITEM(TDeviceInputOhmicRise, TDeviceInput, TDeviceInputOhmicRise_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputOhmicRise, TDeviceInputOhmicRise_FIELDS)

class TDeviceInputOhmicRises : public TItems {
    KRO_ITEMS(TDeviceInputOhmicRises, TDeviceInputOhmicRise)
};

} // namespace model
