/*
 * Registers the named setting row, keyed by SystemConfigurationID rather than by its Name.
 */
#include "model/sites/uSystemConfiguration.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSystemConfiguration, TSystemConfiguration_RulesBase, "SystemConfiguration",
                        "SystemConfigurationID", 21, TSystemConfiguration_FIELDS)

} // namespace model
