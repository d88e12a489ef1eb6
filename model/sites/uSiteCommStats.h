#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The communication statistics of one controller; the key equals R3300ID.
// The counters run from LastReset; LastTimeout and LastSuccessfulCon are 0
// while nothing has happened since. Deleted and BaudRate are only carried.

#define TSiteCommStats_FIELDS(F)    \
    F(Integer, SiteCommStatsID)     \
    F(Boolean, Deleted)             \
    F(Integer, R3300ID)             \
    F(DateTime, LastReset)          \
    F(DateTime, LastTimeout)        \
    F(DateTime, LastSuccessfulCon)  \
    F(Integer, BaudRate)            \
    F(Integer, CountModbusError)    \
    F(Integer, CountConnTimeout)    \
    F(Integer, CountModBusReads)

namespace model {

class TSiteCommStats : public TItem {
    KRO_ITEM(TSiteCommStats, TItem, TSiteCommStats_FIELDS)
};
KRO_ITEM_RULES(TSiteCommStats, TSiteCommStats_FIELDS)

class TSiteCommStatses : public TItems {
    KRO_ITEMS(TSiteCommStatses, TSiteCommStats)
};

} // namespace model
