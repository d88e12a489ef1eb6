#include "model/events/uAlarmStatusRegister.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TAlarmStatusRegister, TAlarmStatusRegister_RulesBase, "AlarmStatusRegister",
                        "AlarmStatusRegisterID", 1, TAlarmStatusRegister_FIELDS)

} // namespace model
