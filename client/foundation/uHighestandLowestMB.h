#pragma once

#include "KroShare/uItemClass.h"

// The monoblocks with the highest and the lowest value of a string. Only
// registered, so that lists of it can be made by class name.

#define THighestandLowestMB_FIELDS(F)\
    F(Integer, HighestandLowestMBID) \
    F(Integer, StringID)             \
    F(Integer, HighestMB)            \
    F(Integer, LowestMB)

using namespace kroshare;

class THighestandLowestMB : public TItem {
    KRO_ITEM(THighestandLowestMB, TItem, THighestandLowestMB_FIELDS)
};
KRO_ITEM_RULES(THighestandLowestMB, THighestandLowestMB_FIELDS)

class THighestandLowestMBs : public TItems {
    KRO_ITEMS(THighestandLowestMBs, THighestandLowestMB)
};
