#pragma once

#include "KroShare/uItemClass.h"

// The database's version stamp. The schema builder catalogues the class and
// makes its table; no program writes a row of it.

#define TDBVersion_FIELDS(F)     \
    F(Integer, DBVersionID)      \
    F(Integer, Version)          \
    F(Integer, ItemVersion)      \
    F(DateTime, Created)         \
    F(String<32>, AppVersion)

namespace kroshare {

class TDBVersion : public TItem {
    KRO_ITEM(TDBVersion, TItem, TDBVersion_FIELDS)
};
KRO_ITEM_RULES(TDBVersion, TDBVersion_FIELDS)

class TDBVersions : public TItems {
    KRO_ITEMS(TDBVersions, TDBVersion)
};

} // namespace kroshare
