#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The live values of one monoblock with the limits that apply to them,
// keyed by the monoblock number (equal to MBIndex). Status is the
// controller's monoblock status (0 OK; any other value is a faulty
// monoblock). Imp and ImpComp hold -1000504 where an older measuring module
// measures no ohmic value; RawValue and Ref then hold its raw words. Several
// fields are only carried (the warnings, IsDoingImpedance, IsImpedanceNext,
// ImpAverage, Alarm, Ripple, IsProcessing, IsProcessingNext). Transferred
// only.

#define TMonoblockRTData_FIELDS(F)      \
    F(Integer, MonoblockRTDataID)       \
    F(Integer, Status)                  \
    F(Integer, MBIndex)                 \
    F(Single, Voltage)                  \
    F(Word, RawValue)                   \
    F(Word, Ref)                        \
    F(Single, LowLimit)                 \
    F(Single, HighLimit)                \
    F(Single, Imp)                      \
    F(Single, ImpComp)                  \
    F(Single, PostTemp)                 \
    F(Single, Vac)                      \
    F(Integer, ModuleStatus)            \
    F(Boolean, IsDoingImpedance)        \
    F(Boolean, IsImpedanceNext)         \
    F(Single, ImpBaseline)              \
    F(Single, ImpHighLimit)             \
    F(Integer, ImpLimitPercent)         \
    F(Single, ImpAverage)               \
    F(Boolean, Alarm)                   \
    F(Single, ImpLowLimit)              \
    F(Single, PostTempLowLimit)         \
    F(Single, PostTempHighLimit)        \
    F(DateTime, LastOverwrite)          \
    F(Single, Ripple)                   \
    F(Double, RippleLowLimit)           \
    F(Double, RippleHighLimit)          \
    F(Double, LowWarning)               \
    F(Double, HighWarning)              \
    F(Double, PostTempLowWarning)       \
    F(Double, PostTempHighWarning)      \
    F(Double, ImpLowWarning)            \
    F(Double, ImpHighWarning)           \
    F(Boolean, IsProcessing)            \
    F(Boolean, IsProcessingNext)

namespace model {

class TMonoblockRTData : public TItem {
    KRO_ITEM(TMonoblockRTData, TItem, TMonoblockRTData_FIELDS)
};
KRO_ITEM_RULES(TMonoblockRTData, TMonoblockRTData_FIELDS)

class TMonoblockRTDatas : public TItems {
    KRO_ITEMS(TMonoblockRTDatas, TMonoblockRTData)
};

} // namespace model
