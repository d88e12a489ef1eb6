#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One battery string as an R3300 has it configured: its number (1 to 16),
// the monoblocks it spans, and the channel and slave of the unit that
// measures its temperature and its current (channel 0: none). A CellType of
// 0 or less marks a string that is not configured. Read from a controller
// and handed on; never stored.

#define TR3300MBString_FIELDS(F) \
    F(Integer, R3300MBStringID)  \
    F(Integer, Number)           \
    F(Integer, MBFirst)          \
    F(Integer, MBLast)           \
    F(Word, TempLoc)             \
    F(Word, TempR3300)           \
    F(Word, CurrentLoc)          \
    F(Word, CurrentR3300)        \
    F(Integer, CellType)

namespace model {

class TR3300MBString : public TItem {
    KRO_ITEM(TR3300MBString, TItem, TR3300MBString_FIELDS)

    bool GetEnabled() const { return GetCellType() > 0; }
};
KRO_ITEM_RULES(TR3300MBString, TR3300MBString_FIELDS)

class TR3300MBStringList : public TItems {
    KRO_ITEMS(TR3300MBStringList, TR3300MBString)
};

} // namespace model
