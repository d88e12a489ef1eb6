/*
 * Registers the failure type record with base rules and FailureTypeID as key.
 */
#include "model/sites/uFailureType.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TFailureType, TFailureType_RulesBase, "FailureType", "FailureTypeID", 21,
                        TFailureType_FIELDS)

} // namespace model
