/*
 * Registers TConfigurationDifference under its item name and key field, with only the generated
 * base rules.
 */
#include "model/sites/uConfigurationDifference.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TConfigurationDifference, TConfigurationDifference_RulesBase, "ConfigurationDifference",
                        "ConfigurationDifferenceID", 1, TConfigurationDifference_FIELDS)

} // namespace model
