/*
 * Ties the record class of a system alarm type to its key field.
 */
#include "model/events/uVeltoAlarmDescription.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TVeltoAlarmDescription, TVeltoAlarmDescription_RulesBase, "VeltoAlarmDescription",
                        "VeltoAlarmDescriptionID", 1, TVeltoAlarmDescription_FIELDS)

} // namespace model
