/*
 * Registers the serial connection; its key field ConnectionInfoID is inherited from
 * TConnectionInfo.
 */
#include "model/sites/uConnectionInfoComPort.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TConnectionInfoComPort, TConnectionInfoComPort_RulesBase, "ConnectionInfoComPort",
                        "ConnectionInfoID", 21, TConnectionInfoComPort_FIELDS)

} // namespace model
