/*
 * Declares the lithium cell balancing kind, which adds no columns to TDeviceInput, and its list.
 */
#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The cell balancing of a lithium module.

#define TDeviceInputLithiumCellBalancing_FIELDS(F)

namespace model {

class TDeviceInputLithiumCellBalancing : public TDeviceInput {
    // The empty field list leaves the class itself as the only mark of the kind.
    KRO_ITEM(TDeviceInputLithiumCellBalancing, TDeviceInput, TDeviceInputLithiumCellBalancing_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputLithiumCellBalancing, TDeviceInputLithiumCellBalancing_FIELDS)

class TDeviceInputLithiumCellBalancings : public TItems {
    KRO_ITEMS(TDeviceInputLithiumCellBalancings, TDeviceInputLithiumCellBalancing)
};

} // namespace model
