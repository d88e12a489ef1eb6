/*
 * Declares the humidity kind and its list.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The humidity at a battery string.

#define TDeviceInputHumidity_FIELDS(F)

namespace model {

class TDeviceInputHumidity : public TDeviceInput {
    // With no fields of its own, the limits and warning levels are those inherited from
    // TDeviceInput.
    KRO_ITEM(TDeviceInputHumidity, TDeviceInput, TDeviceInputHumidity_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputHumidity, TDeviceInputHumidity_FIELDS)

class TDeviceInputHumidities : public TItems {
    KRO_ITEMS(TDeviceInputHumidities, TDeviceInputHumidity)
};

} // namespace model
