#pragma once

#include "KroShare/uItemClass.h"

// A kind of event-state mode: which buttons an event in it offers (clear,
// archive, defer), what each does, whether the mode is transitional, how
// it is shown and counted, and whether it applies to offline controllers.
// Only registered, so that lists of it can be made by class name.

#define TEventStateMode_FIELDS(F)      \
    F(Integer, EventStateModeID)       \
    F(String<128>, EventStateModeName) \
    F(String<3>, EventStateMode)       \
    F(Boolean, ButtonClear)            \
    F(Boolean, ButtonArchive)          \
    F(Boolean, ButtonDefer)            \
    F(Boolean, IsTransitional)         \
    F(Integer, ActionClear)            \
    F(Integer, ActionArchive)          \
    F(Integer, ActionDefer)            \
    F(Integer, Visibility)             \
    F(Integer, CountGroup)             \
    F(Boolean, ForOffline)

using namespace kroshare;

class TEventStateMode : public TItem {
    KRO_ITEM(TEventStateMode, TItem, TEventStateMode_FIELDS)
};
KRO_ITEM_RULES(TEventStateMode, TEventStateMode_FIELDS)

class TEventStateModes : public TItems {
    KRO_ITEMS(TEventStateModes, TEventStateMode)
};
