/*
 * Sets up the common connection record with its own key and base rules.
 */
#include "model/sites/uConnectionInfo.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TConnectionInfo, TConnectionInfo_RulesBase, "ConnectionInfo", "ConnectionInfoID", 21,
                        TConnectionInfo_FIELDS)

} // namespace model
