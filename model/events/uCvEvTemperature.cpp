#include "model/events/uCvEvTemperature.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvTemperature, TCvEvTemperature_RulesBase, "CvEvTemperature", "EventID", 21,
                        TCvEvTemperature_FIELDS)

} // namespace model
