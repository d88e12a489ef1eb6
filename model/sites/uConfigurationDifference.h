#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One difference between a site configuration from a file and the one in
// the database. ObjectType: 0 the controller (or an input of a kind not
// listed), 1 the site, 2 the connection, 3 a battery type, 4 monoblock
// voltage, 5 ambient temperature, 6 string voltage, 7 current, 8 ohmic value,
// 9 monoblock post temperature. Action: 0 the object is missing from the
// database (ObjectFieldName empty), 2 the field's values differ.

#define TConfigurationDifference_FIELDS(F)  \
    F(Integer, ConfigurationDifferenceID)   \
    F(Integer, ObjectType)                  \
    F(Integer, ObjectFieldIndex)            \
    F(String<128>, ObjectFieldName)         \
    F(Integer, Action)                      \
    F(Integer, MonoblockId)                 \
    F(Integer, StringNumber)

namespace model {

class TConfigurationDifference : public TItem {
    KRO_ITEM(TConfigurationDifference, TItem, TConfigurationDifference_FIELDS)
};
KRO_ITEM_RULES(TConfigurationDifference, TConfigurationDifference_FIELDS)

class TConfigurationDifferences : public TItems {
    KRO_ITEMS(TConfigurationDifferences, TConfigurationDifference)
};

} // namespace model
