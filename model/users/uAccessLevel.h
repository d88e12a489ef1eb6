#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// An access level: users point to one, and it holds one TVeltoActionSetting
// per guarded client action.

#define TAccessLevel_FIELDS(F)      \
    F(Integer, AccessLevelID)       \
    F(String<60>, Description)      \
    F(String<30>, Name)

namespace model {

class TAccessLevel : public TItem {
    KRO_ITEM(TAccessLevel, TItem, TAccessLevel_FIELDS)
};
KRO_ITEM_RULES(TAccessLevel, TAccessLevel_FIELDS)

class TAccessLevels : public TItems {
    KRO_ITEMS(TAccessLevels, TAccessLevel)
};

} // namespace model
