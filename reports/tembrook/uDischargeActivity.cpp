/*
 * Generates the item code of the discharge record from its field list.
 */
#include "reports/tembrook/uDischargeActivity.h"

namespace reports {

KRO_ITEM_IMPLEMENTATION(TDischargeActivity, TDischargeActivity_Rules, "DischargeActivity", "DischargeActivityID", 0,
                        TDischargeActivity_FIELDS)

} // namespace reports
