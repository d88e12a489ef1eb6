#include "KroShare/uIntegerValuePair.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TIntegerValuePair, TIntegerValuePair_RulesBase, "IntegerValuePair", "IntegerValuePairID", 1,
                        TIntegerValuePair_FIELDS)

} // namespace kroshare
