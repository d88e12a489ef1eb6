/*
 * Ties the TServerActivity record to its table and key, adding no rules.
 */
#include "model/settings/uServerActivity.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TServerActivity, TServerActivity_RulesBase, "ServerActivity", "ServerActivityID", 21,
                        TServerActivity_FIELDS)

} // namespace model
