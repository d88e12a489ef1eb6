#include "model/measurements/uMBImpedance.h"

KRO_ITEM_IMPLEMENTATION(TMBImpedance, TMBImpedance_RulesBase, "MBImpedance", "MBImpedanceID", 0, TMBImpedance_FIELDS)
