#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The status of one battery string of a controller, held in memory by the
// server and sent to clients; never stored. AlarmType says which kind of
// status the record holds, Status is its word ("Downloading").

#define TSiteStatus_FIELDS(F)   \
    F(Integer, SiteStatusID)    \
    F(Integer, R3300ID)         \
    F(Integer, StringNumber)    \
    F(String<20>, Status)       \
    F(Integer, AlarmType)       \
    F(DateTime, LastUpdate)

namespace model {

class TSiteStatus : public TItem {
    KRO_ITEM(TSiteStatus, TItem, TSiteStatus_FIELDS)
};
KRO_ITEM_RULES(TSiteStatus, TSiteStatus_FIELDS)

class TSiteStatuses : public TItems {
    KRO_ITEMS(TSiteStatuses, TSiteStatus)
};

} // namespace model
