#include "model/events/uVeltoAlarmDescription.h"

KRO_ITEM_IMPLEMENTATION(TVeltoAlarmDescription, TVeltoAlarmDescription_RulesBase, "VeltoAlarmDescription",
                        "VeltoAlarmDescriptionID", 1, TVeltoAlarmDescription_FIELDS)
