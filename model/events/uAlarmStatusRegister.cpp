#include "model/events/uAlarmStatusRegister.h"

KRO_ITEM_IMPLEMENTATION(TAlarmStatusRegister, TAlarmStatusRegister_RulesBase, "AlarmStatusRegister",
                        "AlarmStatusRegisterID", 1, TAlarmStatusRegister_FIELDS)
