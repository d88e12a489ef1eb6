#pragma once

#include "KroShare/uItemClass.h"

// One monoblock's life percentage with the ohmic baseline, the ohmic value
// and the limit it was worked out from. Only registered, so that lists of
// it can be made by class name; its setters run no rules.

#define TLife_FIELDS(F)    \
    F(Integer, LifeID)     \
    F(Integer, MBNumber)   \
    F(Single, Baseline)    \
    F(Single, Impedance)   \
    F(Single, LifePercent) \
    F(Single, Limit)

using namespace kroshare;

class TLife : public TItem {
    KRO_ITEM(TLife, TItem, TLife_FIELDS)
};
KRO_ITEM_RULES(TLife, TLife_FIELDS)

class TLifes : public TItems {
    KRO_ITEMS(TLifes, TLife)
};
