#include "model/sites/uModuleMappingInfo.h"

KRO_ITEM_IMPLEMENTATION(TModuleMappingInfo, TModuleMappingInfo_RulesBase, "ModuleMappingInfo",
                        "ModuleMappingInfoID", 1, TModuleMappingInfo_FIELDS)
