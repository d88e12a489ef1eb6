/*
 * Implements the memory-type record, keyed by R3300MemoryTypeID, at object version 21.
 */
#include "model/measurements/uR3300MemoryType.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3300MemoryType, TR3300MemoryType_RulesBase, "R3300MemoryType", "R3300MemoryTypeID", 21,
                        TR3300MemoryType_FIELDS)

} // namespace model
