#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One controller found on the network: MonitorType 1 an R3300 (network
// search), 2 an R3302 (service discovery). The search keeps at most one
// entry per Host and sets both times to 1 January 1970 for an entry it has
// not detected or asked yet. HasError says the last request for the
// controller's name failed.

#define TMonitorSearchResult_FIELDS(F)  \
    F(Integer, MonitorSearchResultID)   \
    F(Integer, MonitorType)             \
    F(String<255>, Host)                \
    F(String<255>, Sitename)            \
    F(DateTime, LastCommunication)      \
    F(DateTime, LastDetection)          \
    F(Integer, Port)                    \
    F(Integer, PlatformId)              \
    F(Boolean, HasError)                \
    F(String<64>, FirmwareVersion)

namespace model {

class TMonitorSearchResult : public TItem {
    KRO_ITEM(TMonitorSearchResult, TItem, TMonitorSearchResult_FIELDS)
};
KRO_ITEM_RULES(TMonitorSearchResult, TMonitorSearchResult_FIELDS)

class TMonitorSearchResults : public TItems {
    KRO_ITEMS(TMonitorSearchResults, TMonitorSearchResult)
};

} // namespace model
