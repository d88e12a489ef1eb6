#pragma once

#include "KroShare/uItemClass.h"

// One key and value of the database upgrade's register. The upgrade check
// only makes the class known to the class registry while it runs; it never
// loads or stores such a record.

#define TRegisterData_FIELDS(F)  \
    F(Integer, RegisterDataID)   \
    F(String<64>, DataKey)       \
    F(String<64>, DataValue)

using namespace kroshare;

class TRegisterData : public TItem {
    KRO_ITEM(TRegisterData, TItem, TRegisterData_FIELDS)
};
KRO_ITEM_RULES(TRegisterData, TRegisterData_FIELDS)

// Accepts every value as it is.
struct TRegisterData_Rules : TRegisterData_RulesBase {};

class TRegisterDatas : public TItems {
    KRO_ITEMS(TRegisterDatas, TRegisterData)
};

// Registered at the upgrade check's start and taken off at its end.
void RegisterUpgradeClasses();
void UnRegisterUpgradeClasses();
