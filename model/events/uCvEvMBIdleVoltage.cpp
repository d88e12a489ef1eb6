#include "model/events/uCvEvMBIdleVoltage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvMBIdleVoltage, TCvEvMBIdleVoltage_RulesBase, "CvEvMBIdleVoltage", "EventID", 21,
                        TCvEvMBIdleVoltage_FIELDS)

} // namespace model
