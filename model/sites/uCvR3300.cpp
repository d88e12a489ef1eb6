/*
 * Registers the controller record with TCvR3300_Rules, which supplies its display name.
 */
#include "model/sites/uCvR3300.h"

#include "model/sites/uCvR3300_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvR3300, TCvR3300_Rules, "R3300", "R3300ID", 21, TCvR3300_FIELDS)

} // namespace model
