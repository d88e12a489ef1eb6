/*
 * Implements the supported-measurement record from its field list, with the rules base and no
 * overriding hooks.
 */
#include "model/inputs/uSupportedMeasurementType.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSupportedMeasurementType, TSupportedMeasurementType_RulesBase, "SupportedMeasurementType",
                        "SupportedMeasurementTypeID", 1, TSupportedMeasurementType_FIELDS)

} // namespace model
