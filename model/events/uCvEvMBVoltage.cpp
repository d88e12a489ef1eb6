#include "model/events/uCvEvMBVoltage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvMBVoltage, TCvEvMBVoltage_RulesBase, "CvEvMBVoltage", "EventID", 21, TCvEvMBVoltage_FIELDS)

} // namespace model
