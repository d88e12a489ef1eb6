#pragma once

#include "KroShare/uItemClass.h"
#include "model/measurements/uDashboardStringStatus.h"
#include "model/uModelNamespace.h"

// The client's dashboard state of one controller, keyed by the controller's
// key, with one owned string status per string. SystemStatus is "Online",
// "Offline" or "Disabled"; AlarmStatus "Okay", "Alarm" or "Warning" as the
// server sends it; MaintenanceStatus "Okay", "MSensor" or the controller's
// maintenance alarm text. SiteLocation, SummaryStatus and StringCount are
// only carried. Held by the client, never sent.

#define TDashboardStatus_FIELDS(F)                      \
    F(Integer, DashboardStatusID)                       \
    F(Integer, R3300ID)                                 \
    F(String<32>, SiteName)                             \
    F(Integer, SiteLocation)                            \
    F(String<32>, SystemStatus)                         \
    F(String<32>, AlarmStatus)                          \
    F(String<32>, SummaryStatus)                        \
    F(String<32>, MaintenanceStatus)                    \
    F(Integer, StringCount)                             \
    F(List<TDashboardStringStatuses>, StringStatuses)   \
    F(DateTime, AlarmStatusLastUpdate)                  \
    F(DateTime, AlarmStatusLastChange)

namespace model {

class TDashboardStatus : public TItem {
    KRO_ITEM(TDashboardStatus, TItem, TDashboardStatus_FIELDS)
};
KRO_ITEM_RULES(TDashboardStatus, TDashboardStatus_FIELDS)

class TDashboardStatuses : public TItems {
    KRO_ITEMS(TDashboardStatuses, TDashboardStatus)
};

} // namespace model
