#include "model/inputs/uSupportedMeasurementType.h"

KRO_ITEM_IMPLEMENTATION(TSupportedMeasurementType, TSupportedMeasurementType_RulesBase, "SupportedMeasurementType",
                        "SupportedMeasurementTypeID", 1, TSupportedMeasurementType_FIELDS)
