#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A sensor failure (event type 4) with the controller's sub-category code.
// MBIndex counts from 0 here, one less than the controller's monoblock
// number.

#define TCvEvModuleFailure_FIELDS(F) \
    F(Integer, ChainIndex)           \
    F(Integer, R3300Index)           \
    F(Integer, ChanIndex)            \
    F(Integer, MBIndex)              \
    F(Integer, SubCategory)

namespace model {

class TCvEvModuleFailure : public TCvEvent {
    KRO_ITEM(TCvEvModuleFailure, TCvEvent, TCvEvModuleFailure_FIELDS)
};
KRO_ITEM_RULES(TCvEvModuleFailure, TCvEvModuleFailure_FIELDS)

class TCvEvModuleFailures : public TItems {
    KRO_ITEMS(TCvEvModuleFailures, TCvEvModuleFailure)
};

} // namespace model
