#include "KroShare/uInternalLog.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TInternalLog, TInternalLog_RulesBase, "InternalLog", "InternalLogID", 21, TInternalLog_FIELDS)

} // namespace kroshare
