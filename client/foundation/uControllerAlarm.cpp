/*
 * Generates the code of the controller alarm record and its list from the field list.
 */
#include "client/foundation/uControllerAlarm.h"

KRO_ITEM_IMPLEMENTATION(TControllerAlarm, TControllerAlarm_RulesBase, "ControllerAlarm", "ControllerAlarmID", 1,
                        TControllerAlarm_FIELDS)
