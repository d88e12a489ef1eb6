#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// Where one monoblock of an R3300 string is wired, from the controller's
// detected-module table; the key is the monoblock's number in the string.

#define TModuleMappingInfo_FIELDS(F)    \
    F(Integer, ModuleMappingInfoID)     \
    F(Integer, Monitor)                 \
    F(Integer, Port)                    \
    F(Integer, Position)                \
    F(Integer, Channel)

namespace model {

class TModuleMappingInfo : public TItem {
    KRO_ITEM(TModuleMappingInfo, TItem, TModuleMappingInfo_FIELDS)
};
KRO_ITEM_RULES(TModuleMappingInfo, TModuleMappingInfo_FIELDS)

class TModuleMappingInfoes : public TItems {
    KRO_ITEMS(TModuleMappingInfoes, TModuleMappingInfo)
};

} // namespace model
