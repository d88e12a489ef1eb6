#include "model/events/uR3302AlarmType.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3302AlarmType, TR3302AlarmType_RulesBase, "R3302AlarmType", "R3302AlarmTypeID", 1,
                        TR3302AlarmType_FIELDS)

} // namespace model
