/*
 * Registers the socket connection; its key, ConnectionInfoID, comes from the TConnectionInfo base
 * class.
 */
#include "model/sites/uConnectionInfoSocket.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TConnectionInfoSocket, TConnectionInfoSocket_RulesBase, "ConnectionInfoSocket",
                        "ConnectionInfoID", 21, TConnectionInfoSocket_FIELDS)

} // namespace model
