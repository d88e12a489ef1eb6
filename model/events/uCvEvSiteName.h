#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// A controller reports another name than the system keeps for it (event
// type 1009); Detail names both.

#define TCvEvSiteName_FIELDS(F) \
    F(String<1000>, Detail)

namespace model {

class TCvEvSiteName : public TCvEvent {
    KRO_ITEM(TCvEvSiteName, TCvEvent, TCvEvSiteName_FIELDS)
};
KRO_ITEM_RULES(TCvEvSiteName, TCvEvSiteName_FIELDS)

class TCvEvSiteNames : public TItems {
    KRO_ITEMS(TCvEvSiteNames, TCvEvSiteName)
};

} // namespace model
