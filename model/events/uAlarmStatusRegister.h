#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One reading of an R3300's alarm status register: which of its alarms are
// active, as the comma-separated alarm numbers counted from 1 (empty when
// none is). Handed from the alarm workers to the R3300 alarm thread through
// TAlarmStatusRegisterCache; the key stays 0. Transferred only.

#define TAlarmStatusRegister_FIELDS(F) \
    F(Integer, AlarmStatusRegisterID)  \
    F(Integer, R3300ID)                \
    F(String<4096>, AlarmStatus)       \
    F(DateTime, NextUpdateTime)        \
    F(Integer, MonitorType)

namespace model {

class TAlarmStatusRegister : public TItem {
    KRO_ITEM(TAlarmStatusRegister, TItem, TAlarmStatusRegister_FIELDS)
};
KRO_ITEM_RULES(TAlarmStatusRegister, TAlarmStatusRegister_FIELDS)

class TAlarmStatusRegisters : public TItems {
    KRO_ITEMS(TAlarmStatusRegisters, TAlarmStatusRegister)
};

} // namespace model
