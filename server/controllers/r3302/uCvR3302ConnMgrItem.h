#pragma once

#include "KroShare/uItemClass.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>

namespace server {

class TR3302Connection;

// One entry of the R3302 connection pool: the connection of one controller.
// Built in memory, never stored. ConnectionInfoID holds the controller's
// R3300ID (not the key of its settings record); the pool never reads the
// other flags.
#define TCvR3302ConnMgrItem_FIELDS(F) \
    F(Boolean, DeleteOnRelease)       \
    F(Boolean, Enabled)               \
    F(Integer, ConnectionInfoID)      \
    F(DateTime, IdleOpenTime)         \
    F(Boolean, KeepOpen)

class TCvR3302ConnMgrItem : public TItem {
    KRO_ITEM(TCvR3302ConnMgrItem, TItem, TCvR3302ConnMgrItem_FIELDS)

    // The entry's reference to its connection; callers that got it from the
    // pool hold others, so it lives until the last of them lets go.
    const std::shared_ptr<TR3302Connection> &Connection() const { return FConnection; }
    void SetConnection(std::shared_ptr<TR3302Connection> connection) { FConnection = std::move(connection); }

private:
    std::shared_ptr<TR3302Connection> FConnection;
};
KRO_ITEM_RULES(TCvR3302ConnMgrItem, TCvR3302ConnMgrItem_FIELDS)

// The display name is the controller's key as text.
struct TCvR3302ConnMgrItem_Rules : TCvR3302ConnMgrItem_RulesBase {
    static std::string GetDisplayName(const TCvR3302ConnMgrItem &item)
    {
        return std::to_string(item.GetConnectionInfoID());
    }
};

class TCvR3302ConnMgrItems : public TItems {
    KRO_ITEMS(TCvR3302ConnMgrItems, TCvR3302ConnMgrItem)
};

} // namespace server
