/*
 * Generates the item class code of TAlarmDetailRegister from the field list in its header.
 */
#include "model/events/uAlarmDetailRegister.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TAlarmDetailRegister, TAlarmDetailRegister_RulesBase, "AlarmDetailRegister",
                        "AlarmDetailRegisterID", 1, TAlarmDetailRegister_FIELDS)

} // namespace model
