#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The ohmic baseline of a monoblock.
// Own column: the Baseline in micro-ohms, -1000000 when the controller has
// no valid ohmic limit for the monoblock.

#define TDeviceInputOhmicBaseline_FIELDS(F) \
    F(Double, Baseline)

namespace model {

class TDeviceInputOhmicBaseline : public TDeviceInput {
    KRO_ITEM(TDeviceInputOhmicBaseline, TDeviceInput, TDeviceInputOhmicBaseline_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputOhmicBaseline, TDeviceInputOhmicBaseline_FIELDS)

class TDeviceInputOhmicBaselines : public TItems {
    KRO_ITEMS(TDeviceInputOhmicBaselines, TDeviceInputOhmicBaseline)
};

} // namespace model
