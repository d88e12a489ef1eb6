#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// How the server reaches a controller: what every connection has. The
// stored kinds derive from it (TConnectionInfoSocket, TConnectionInfoComPort)
// and continue its field numbering, so the order here is fixed: the
// maintenance console addresses Enabled and Deleted by their positions 4
// and 5 (the key being 0).

#define TConnectionInfo_FIELDS(F)  \
    F(Integer, ConnectionInfoID)   \
    F(Integer, ConnectTimeOut)     \
    F(Integer, Retries)            \
    F(Integer, TimeOut)            \
    F(Boolean, Enabled)            \
    F(Boolean, Deleted)            \
    F(Boolean, KeepOpen)           \
    F(Integer, MonitorType)

namespace model {

class TConnectionInfo : public TItem {
    KRO_ITEM(TConnectionInfo, TItem, TConnectionInfo_FIELDS)
};
KRO_ITEM_RULES(TConnectionInfo, TConnectionInfo_FIELDS)

// Holds connections of every kind.
class TConnectionInfoes : public TItems {
    KRO_ITEMS(TConnectionInfoes, TConnectionInfo)
};

} // namespace model
