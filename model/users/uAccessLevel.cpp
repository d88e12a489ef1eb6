/*
 * Implements TAccessLevel from its field list, with the plain rules base.
 */
#include "model/users/uAccessLevel.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TAccessLevel, TAccessLevel_RulesBase, "AccessLevel", "AccessLevelID", 21,
                        TAccessLevel_FIELDS)

} // namespace model
