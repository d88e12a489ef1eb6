/*
 * Generates the implementation of the TSHIDLookup record from its field list.
 */
#include "model/rules/uSHIDLookup.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TSHIDLookup, TSHIDLookup_Rules, "SHIDLookup", "SHIDLookupID", 1, TSHIDLookup_FIELDS)

} // namespace model
