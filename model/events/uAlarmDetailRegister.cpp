#include "model/events/uAlarmDetailRegister.h"

KRO_ITEM_IMPLEMENTATION(TAlarmDetailRegister, TAlarmDetailRegister_RulesBase, "AlarmDetailRegister",
                        "AlarmDetailRegisterID", 1, TAlarmDetailRegister_FIELDS)
