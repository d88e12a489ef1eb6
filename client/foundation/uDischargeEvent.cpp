/*
 * Implements the discharge record from the field list in its header.
 */
#include "client/foundation/uDischargeEvent.h"

KRO_ITEM_IMPLEMENTATION(TDischargeEvent, TDischargeEvent_RulesBase, "DischargeEvent", "DischargeEventID", 1,
                        TDischargeEvent_FIELDS)
