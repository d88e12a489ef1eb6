#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A discharge test that did not start (event type 11).

#define TCvEvTestNotStart_FIELDS(F)

namespace model {

class TCvEvTestNotStart : public TCvEvent {
    KRO_ITEM(TCvEvTestNotStart, TCvEvent, TCvEvTestNotStart_FIELDS)
};
KRO_ITEM_RULES(TCvEvTestNotStart, TCvEvTestNotStart_FIELDS)

class TCvEvTestNotStarts : public TItems {
    KRO_ITEMS(TCvEvTestNotStarts, TCvEvTestNotStart)
};

} // namespace model
