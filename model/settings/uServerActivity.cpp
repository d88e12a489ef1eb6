#include "model/settings/uServerActivity.h"

KRO_ITEM_IMPLEMENTATION(TServerActivity, TServerActivity_RulesBase, "ServerActivity", "ServerActivityID", 21,
                        TServerActivity_FIELDS)
