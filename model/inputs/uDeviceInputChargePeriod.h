/*
 * Declares the charge period kind, which adds no columns to TDeviceInput, and its list.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// How long a battery string charged.

#define TDeviceInputChargePeriod_FIELDS(F)

namespace model {

class TDeviceInputChargePeriod : public TDeviceInput {
    KRO_ITEM(TDeviceInputChargePeriod, TDeviceInput, TDeviceInputChargePeriod_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputChargePeriod, TDeviceInputChargePeriod_FIELDS)

class TDeviceInputChargePeriods : public TItems {
    // Typed for this kind alone, whereas TDeviceInputs mixes the kinds.
    KRO_ITEMS(TDeviceInputChargePeriods, TDeviceInputChargePeriod)
};

} // namespace model
