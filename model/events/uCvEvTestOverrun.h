#pragma once

#include "model/events/uCvEvent.h"

// A discharge test that overran (event type 12).

#define TCvEvTestOverrun_FIELDS(F)

class TCvEvTestOverrun : public TCvEvent {
    KRO_ITEM(TCvEvTestOverrun, TCvEvent, TCvEvTestOverrun_FIELDS)
};
KRO_ITEM_RULES(TCvEvTestOverrun, TCvEvTestOverrun_FIELDS)

class TCvEvTestOverruns : public TItems {
    KRO_ITEMS(TCvEvTestOverruns, TCvEvTestOverrun)
};
