#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A discharge test that overran (event type 12).

#define TCvEvTestOverrun_FIELDS(F)

namespace model {

class TCvEvTestOverrun : public TCvEvent {
    KRO_ITEM(TCvEvTestOverrun, TCvEvent, TCvEvTestOverrun_FIELDS)
};
KRO_ITEM_RULES(TCvEvTestOverrun, TCvEvTestOverrun_FIELDS)

class TCvEvTestOverruns : public TItems {
    KRO_ITEMS(TCvEvTestOverruns, TCvEvTestOverrun)
};

} // namespace model
