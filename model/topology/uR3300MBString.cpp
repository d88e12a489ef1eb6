/*
 * Expands the shared item macro for TR3300MBString, using its rules base as it stands.
 */
#include "model/topology/uR3300MBString.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3300MBString, TR3300MBString_RulesBase, "R3300MBString", "R3300MBStringID", 0,
                        TR3300MBString_FIELDS)

} // namespace model
