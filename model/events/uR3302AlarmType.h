#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One R3302 alarm definition, held in memory by TR3302AlarmDefinitions; the
// key is the controller's alarm definition id. Severity 1 critical, 2
// warning, 3 information; ReadingState 0 none, 1 high, 2 low; StringState a
// TStringState. IsStringEvent is part of the layout but no definition sets it.

#define TR3302AlarmType_FIELDS(F) \
    F(Integer, R3302AlarmTypeID)  \
    F(Integer, VeltoAlarmTypeId)  \
    F(String<128>, Description)   \
    F(Integer, Severity)          \
    F(Boolean, IsStringEvent)     \
    F(Integer, ReadingState)      \
    F(Integer, StringState)

namespace model {

class TR3302AlarmType : public TItem {
    KRO_ITEM(TR3302AlarmType, TItem, TR3302AlarmType_FIELDS)
};
KRO_ITEM_RULES(TR3302AlarmType, TR3302AlarmType_FIELDS)

class TR3302AlarmTypes : public TItems {
    KRO_ITEMS(TR3302AlarmTypes, TR3302AlarmType)
};

} // namespace model
