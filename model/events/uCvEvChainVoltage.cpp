#include "model/events/uCvEvChainVoltage.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvEvChainVoltage, TCvEvChainVoltage_RulesBase, "EvChainVoltage", "EventID", 21,
                        TCvEvChainVoltage_FIELDS)

} // namespace model
