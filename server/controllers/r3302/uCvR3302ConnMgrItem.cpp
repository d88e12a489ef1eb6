/*
 * Supplies the item-class implementation for the entry type of the connection pool, registered
 * with ConnectionInfoID as key.
 */
#include "server/controllers/r3302/uCvR3302ConnMgrItem.h"

#include "server/controllers/r3302/uR3302Connection.h"

namespace server {

KRO_ITEM_IMPLEMENTATION(TCvR3302ConnMgrItem, TCvR3302ConnMgrItem_Rules, "R3302ConnMgrItem", "ConnectionInfoID", 1,
                        TCvR3302ConnMgrItem_FIELDS)

} // namespace server
