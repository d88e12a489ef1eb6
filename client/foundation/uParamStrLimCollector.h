#pragma once

#include "KroShare/uItemClass.h"

// A monitor and a range of its string numbers. Only registered, so that
// lists of it can be made by class name.

#define TParamStrLimCollector_FIELDS(F)\
    F(Integer, ParamStrLimCollectorID) \
    F(Integer, R3300ID)                \
    F(Integer, FirstString)            \
    F(Integer, LastString)

using namespace kroshare;

class TParamStrLimCollector : public TItem {
    KRO_ITEM(TParamStrLimCollector, TItem, TParamStrLimCollector_FIELDS)
};
KRO_ITEM_RULES(TParamStrLimCollector, TParamStrLimCollector_FIELDS)

class TParamStrLimCollectors : public TItems {
    KRO_ITEMS(TParamStrLimCollectors, TParamStrLimCollector)
};
