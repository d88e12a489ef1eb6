#include "model/inputs/uInputConfiguration.h"

KRO_ITEM_IMPLEMENTATION(TInputConfiguration, TInputConfiguration_RulesBase, "InputConfiguration",
                        "InputConfigurationID", 1, TInputConfiguration_FIELDS)
