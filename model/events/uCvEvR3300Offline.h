#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A slave unit of an R3300 is offline (event type 5).

#define TCvEvR3300Offline_FIELDS(F) \
    F(Integer, R3300Index)

namespace model {

class TCvEvR3300Offline : public TCvEvent {
    KRO_ITEM(TCvEvR3300Offline, TCvEvent, TCvEvR3300Offline_FIELDS)
};
KRO_ITEM_RULES(TCvEvR3300Offline, TCvEvR3300Offline_FIELDS)

class TCvEvR3300Offlines : public TItems {
    KRO_ITEMS(TCvEvR3300Offlines, TCvEvR3300Offline)
};

} // namespace model
