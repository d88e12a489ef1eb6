#include "KroShare/uDBVersion.h"

namespace kroshare {

KRO_ITEM_IMPLEMENTATION(TDBVersion, TDBVersion_RulesBase, "DBVersion", "DBVersionID", 21, TDBVersion_FIELDS)

} // namespace kroshare
