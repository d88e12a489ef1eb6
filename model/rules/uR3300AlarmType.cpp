/*
 * Instantiates the item implementation from the same field list the header declares.
 */
#include "model/rules/uR3300AlarmType.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3300AlarmType, TR3300AlarmType_RulesBase, "R3300AlarmType", "R3300AlarmTypeID", 1,
                        TR3300AlarmType_FIELDS)

} // namespace model
