#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A notification from a controller the server does not know (event type
// 1001), with the site name the controller reported.

#define TCvEvMissingR3k_FIELDS(F) \
    F(String<32>, SiteName)

namespace model {

class TCvEvMissingR3k : public TCvEvent {
    KRO_ITEM(TCvEvMissingR3k, TCvEvent, TCvEvMissingR3k_FIELDS)
};
KRO_ITEM_RULES(TCvEvMissingR3k, TCvEvMissingR3k_FIELDS)

class TCvEvMissingR3ks : public TItems {
    KRO_ITEMS(TCvEvMissingR3ks, TCvEvMissingR3k)
};

} // namespace model
