/*
 * Registers the wiring record of a monoblock, keyed by ModuleMappingInfoID, with base rules.
 */
#include "model/sites/uModuleMappingInfo.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TModuleMappingInfo, TModuleMappingInfo_RulesBase, "ModuleMappingInfo",
                        "ModuleMappingInfoID", 1, TModuleMappingInfo_FIELDS)

} // namespace model
