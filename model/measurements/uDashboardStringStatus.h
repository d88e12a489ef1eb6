#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The dashboard state of one string of a controller, keyed by the string
// number: StringStatus is "Unknown" (no check has run yet), "Updating",
// "Okay", "Warning" or "Alarm". StringLastUpdate is the client's clock when
// the status arrived, StringLastChange the server's time of the change.
// StringName is only carried. Held by the client, never sent.

#define TDashboardStringStatus_FIELDS(F)    \
    F(Integer, DashboardStringStatusID)     \
    F(Integer, StringNumber)                \
    F(String<64>, StringName)               \
    F(String<32>, StringStatus)             \
    F(DateTime, StringLastUpdate)           \
    F(DateTime, StringLastChange)

namespace model {

class TDashboardStringStatus : public TItem {
    KRO_ITEM(TDashboardStringStatus, TItem, TDashboardStringStatus_FIELDS)
};
KRO_ITEM_RULES(TDashboardStringStatus, TDashboardStringStatus_FIELDS)

class TDashboardStringStatuses : public TItems {
    KRO_ITEMS(TDashboardStringStatuses, TDashboardStringStatus)
};

} // namespace model
