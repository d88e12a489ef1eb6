/*
 * Implements the input configuration item by macro under the key name "InputConfigurationID".
 */
#include "model/inputs/uInputConfiguration.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TInputConfiguration, TInputConfiguration_RulesBase, "InputConfiguration",
                        "InputConfigurationID", 1, TInputConfiguration_FIELDS)

} // namespace model
