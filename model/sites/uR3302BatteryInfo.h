#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The battery block settings of one string of an R3302: one entry of the
// "string_settings" list of its configuration document, keyed by its
// "sh_id" (also in SHID). BlockVoltage is in volts.

#define TR3302BatteryInfo_FIELDS(F) \
    F(Integer, R3302BatteryInfoID)  \
    F(String<16>, BlockType)        \
    F(Single, BlockVoltage)         \
    F(Integer, SHID)

namespace model {

class TR3302BatteryInfo : public TItem {
    KRO_ITEM(TR3302BatteryInfo, TItem, TR3302BatteryInfo_FIELDS)
};
KRO_ITEM_RULES(TR3302BatteryInfo, TR3302BatteryInfo_FIELDS)

class TR3302BatteryInfoes : public TItems {
    KRO_ITEMS(TR3302BatteryInfoes, TR3302BatteryInfo)
};

} // namespace model
