#include "model/sites/uFailureType.h"

KRO_ITEM_IMPLEMENTATION(TFailureType, TFailureType_RulesBase, "FailureType", "FailureTypeID", 21,
                        TFailureType_FIELDS)
