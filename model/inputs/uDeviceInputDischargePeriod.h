/*
 * Declares the discharge period kind, which adds no columns to TDeviceInput, and its list.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// How long a battery string discharged.

#define TDeviceInputDischargePeriod_FIELDS(F)

namespace model {

class TDeviceInputDischargePeriod : public TDeviceInput {
    // A class separate from the charge period, since readers tell kinds apart by class.
    KRO_ITEM(TDeviceInputDischargePeriod, TDeviceInput, TDeviceInputDischargePeriod_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputDischargePeriod, TDeviceInputDischargePeriod_FIELDS)

class TDeviceInputDischargePeriods : public TItems {
    KRO_ITEMS(TDeviceInputDischargePeriods, TDeviceInputDischargePeriod)
};

} // namespace model
