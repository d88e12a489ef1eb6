#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One system alarm type, held in memory by TVeltoAlarmDefinitions: its name,
// group (1 block, 2 string, 3 string state, 4 system, 5 digital input), the
// measurement type it concerns (-1 for none) and which details its alarms
// carry.

#define TVeltoAlarmDescription_FIELDS(F) \
    F(Integer, VeltoAlarmDescriptionID)  \
    F(String<32>, Description)           \
    F(Integer, VeltoGroup)               \
    F(Integer, DeviceType)               \
    F(Boolean, HasStringState)           \
    F(Boolean, HasReadingState)          \
    F(Boolean, HasStringNumber)          \
    F(Boolean, HasMonoblockNumber)       \
    F(Boolean, HasChannelNumber)

namespace model {

class TVeltoAlarmDescription : public TItem {
    KRO_ITEM(TVeltoAlarmDescription, TItem, TVeltoAlarmDescription_FIELDS)
};
KRO_ITEM_RULES(TVeltoAlarmDescription, TVeltoAlarmDescription_FIELDS)

class TVeltoAlarmDescriptions : public TItems {
    KRO_ITEMS(TVeltoAlarmDescriptions, TVeltoAlarmDescription)
};

} // namespace model
