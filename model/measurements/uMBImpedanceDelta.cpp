/*
 * Implements the ohmic-change record from its field list, with MBImpedanceDeltaID as key.
 */
#include "model/measurements/uMBImpedanceDelta.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMBImpedanceDelta, TMBImpedanceDelta_RulesBase, "MBImpedanceDelta", "MBImpedanceDeltaID", 0,
                        TMBImpedanceDelta_FIELDS)

} // namespace model
