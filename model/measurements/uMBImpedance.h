#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The ohmic values of one monoblock over a period, with its limits and the
// voltage and temperature that went with the lowest, highest and latest
// value: a row of the ohmic-value report and view, and of a limit
// suggestion. Ohmic values in micro-ohms, voltages in volts, temperatures
// in degrees Celsius; NoMeasurementValue where there is none, and MinDate
// and MaxDate 0 without valid values. InAlarm is 1 when the lowest, highest
// or latest value lies outside the ohmic limits. Never stored; its object
// version is 0.

#define TMBImpedance_FIELDS(F)      \
    F(Integer, MBImpedanceID)       \
    F(Integer, StringNum)           \
    F(Integer, MBNum)               \
    F(Single, BaseImpedance)        \
    F(DateTime, MinDate)            \
    F(Single, MinImpedance)         \
    F(Single, MinVoltage)           \
    F(Single, MinTemperature)       \
    F(DateTime, MaxDate)            \
    F(Single, MaxImpedance)         \
    F(Single, MaxVoltage)           \
    F(Single, MaxTemperature)       \
    F(Single, HighLimitImpedance)   \
    F(Single, LowLimitImpedance)    \
    F(Single, HighLimitVoltage)     \
    F(Single, LowLimitVoltage)      \
    F(Single, DateImpedance)        \
    F(Single, DateVoltage)          \
    F(Single, DateTemperature)      \
    F(Integer, InAlarm)             \
    F(Integer, HadAlarm)

namespace model {

class TMBImpedance : public TItem {
    KRO_ITEM(TMBImpedance, TItem, TMBImpedance_FIELDS)
};
KRO_ITEM_RULES(TMBImpedance, TMBImpedance_FIELDS)

class TMBImpedances : public TItems {
    KRO_ITEMS(TMBImpedances, TMBImpedance)
};

} // namespace model
