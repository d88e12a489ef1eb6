#pragma once

#include "KroShare/uItemClass.h"
#include "model/limits/uExtendedStringLimit.h"
#include "model/uModelNamespace.h"

// The limits of one battery string in one record, built from an R3300's
// configuration or from an R3302 site's device inputs, with one extended row
// per device input and charge state. The R3300 fills the fields up to
// MBMinIdleV, the R3302 the per-state variations (MBVar..., PostTempVar...)
// and the extended rows. -1000000 is a limit that is not set.

#define TStringLimit_FIELDS(F)                           \
    F(Integer, StringLimitID)                            \
    F(Integer, StringNumber)                             \
    F(Double, CurrentMinDischarge)                       \
    F(Double, VoltageMaxCharge)                          \
    F(Double, VoltageMaxFloat)                           \
    F(Double, VoltageMaxDischarge)                       \
    F(Double, VoltageMaxIdle)                            \
    F(Double, VoltageMinCharge)                          \
    F(Double, VoltageMinFloat)                           \
    F(Double, VoltageMinDischarge)                       \
    F(Double, VoltageMinIdle)                            \
    F(Double, MBVoltageVar)                              \
    F(Double, TempMax)                                   \
    F(Double, TempMin)                                   \
    F(Double, CurrentMaxCharge)                          \
    F(Double, CurrentMaxFloat)                           \
    F(Double, MBPostTempVariation)                       \
    F(Double, MBMinIdleV)                                \
    F(Double, MBVarFloat)                                \
    F(Double, MBVarIdle)                                 \
    F(Double, MBVarCharge)                               \
    F(Double, MBVarDischarge)                            \
    F(Double, PostTempVarFloat)                          \
    F(Double, PostTempVarIdle)                           \
    F(Double, PostTempVarCharge)                         \
    F(Double, PostTempVarDischarge)                      \
    F(List<TExtendedStringLimits>, ExtendedStringLimits)

namespace model {

class TStringLimit : public TItem {
    KRO_ITEM(TStringLimit, TItem, TStringLimit_FIELDS)
};
KRO_ITEM_RULES(TStringLimit, TStringLimit_FIELDS)

class TStringLimits : public TItems {
    KRO_ITEMS(TStringLimits, TStringLimit)
};

} // namespace model
