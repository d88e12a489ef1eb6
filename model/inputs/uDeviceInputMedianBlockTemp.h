/*
 * Declares the median block temperature input and its list; the type is told apart by its class,
 * since its own field list holds no columns.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The median block temperature of a battery string.

#define TDeviceInputMedianBlockTemp_FIELDS(F)

namespace model {

class TDeviceInputMedianBlockTemp : public TDeviceInput {
    KRO_ITEM(TDeviceInputMedianBlockTemp, TDeviceInput, TDeviceInputMedianBlockTemp_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMedianBlockTemp, TDeviceInputMedianBlockTemp_FIELDS)

class TDeviceInputMedianBlockTemps : public TItems {
    KRO_ITEMS(TDeviceInputMedianBlockTemps, TDeviceInputMedianBlockTemp)
};

} // namespace model
