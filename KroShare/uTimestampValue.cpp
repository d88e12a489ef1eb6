#include "KroShare/uTimestampValue.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TTimestampValue, TTimestampValue_RulesBase, "TimestampValue", "TimestampValueID", 1,
                        TTimestampValue_FIELDS)

} // namespace kroshare
