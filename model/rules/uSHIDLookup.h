#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// Where a scope-hierarchy id of a controller points: the string and
// monoblock numbers and the device name of an input that carries it. All
// inputs of one monoblock (or the string-level inputs of one string) share
// an id, so a list may hold several lookups with the same id. Built in
// memory, never stored.

#define TSHIDLookup_FIELDS(F)      \
    F(Integer, SHIDLookupID)       \
    F(Integer, R3300ID)            \
    F(Integer, StringNumber)       \
    F(Integer, MonoblockNumber)    \
    F(Integer, SHID)               \
    F(String<64>, DeviceName)

namespace model {

class TSHIDLookup : public TItem {
    KRO_ITEM(TSHIDLookup, TItem, TSHIDLookup_FIELDS)
};
KRO_ITEM_RULES(TSHIDLookup, TSHIDLookup_FIELDS)

// No field rule changes a value.
struct TSHIDLookup_Rules : TSHIDLookup_RulesBase {};

class TSHIDLookups : public TItems {
    KRO_ITEMS(TSHIDLookups, TSHIDLookup)
};

} // namespace model
