/*
 * Implements the ohmic-value record, keyed by MBImpedanceID, from its field list.
 */
#include "model/measurements/uMBImpedance.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMBImpedance, TMBImpedance_RulesBase, "MBImpedance", "MBImpedanceID", 0, TMBImpedance_FIELDS)

} // namespace model
