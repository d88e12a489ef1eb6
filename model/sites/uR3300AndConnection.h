#pragma once

#include "KroShare/uItemClass.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "model/uModelNamespace.h"

// A controller record with its connection settings (of any kind) and its
// site record, so that a site travels, is added and is saved in one piece.
// The bundle owns the three; each is absent until set. A setter given a
// record while the bundle holds one copies it into the held record, unless
// the given record is in state isReplacement, which the bundle takes over.
// Never stored as such: the engine saves the three records one by one.

#define TR3300AndConnection_FIELDS(F)        \
    F(Item<TCvR3300>, R3300)                 \
    F(Item<TConnectionInfo>, ConnectionInfo) \
    F(Item<TSiteInfo>, SiteInfo)

namespace model {

class TR3300AndConnection : public TItem {
    KRO_ITEM(TR3300AndConnection, TItem, TR3300AndConnection_FIELDS)
};
KRO_ITEM_RULES(TR3300AndConnection, TR3300AndConnection_FIELDS)

// Shows the controller's site name; empty without a controller.
struct TR3300AndConnection_Rules : TR3300AndConnection_RulesBase {
    static std::string GetDisplayName(const TR3300AndConnection &bundle);
};

} // namespace model
