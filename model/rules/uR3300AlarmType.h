#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One R3300 event type as the alarm e-mails and the alarm threads see it:
// the key is the event type (TCvEvent::EventTypeID), VeltoAlarmTypeId its
// system alarm type and Severity the severity its events get. Held in memory
// by TR3300AlarmDefinitions, never stored.

#define TR3300AlarmType_FIELDS(F) \
    F(Integer, R3300AlarmTypeID)  \
    F(Integer, VeltoAlarmTypeId)  \
    F(String<128>, Description)   \
    F(Integer, Severity)

namespace model {

class TR3300AlarmType : public TItem {
    KRO_ITEM(TR3300AlarmType, TItem, TR3300AlarmType_FIELDS)
};
KRO_ITEM_RULES(TR3300AlarmType, TR3300AlarmType_FIELDS)

class TR3300AlarmTypes : public TItems {
    KRO_ITEMS(TR3300AlarmTypes, TR3300AlarmType)
};

} // namespace model
