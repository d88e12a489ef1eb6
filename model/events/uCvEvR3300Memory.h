#pragma once

#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

// The controller's memory needs attention (event type 9). Detail: 1 memory
// format, 2 capacity full, 3 capacity almost full, 4 long-term full,
// 5 long-term almost full.

#define TCvEvR3300Memory_FIELDS(F) \
    F(Integer, R3300Index)         \
    F(Integer, Detail)

namespace model {

class TCvEvR3300Memory : public TCvEvent {
    KRO_ITEM(TCvEvR3300Memory, TCvEvent, TCvEvR3300Memory_FIELDS)
};
KRO_ITEM_RULES(TCvEvR3300Memory, TCvEvR3300Memory_FIELDS)

class TCvEvR3300Memories : public TItems {
    KRO_ITEMS(TCvEvR3300Memories, TCvEvR3300Memory)
};

} // namespace model
