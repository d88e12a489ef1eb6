#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A string's ambient temperature (the summary's average, degrees Celsius)
// at the two dates of the ohmic-value report. Never stored; its object
// version is 0.

#define TStringTemperature_FIELDS(F)  \
    F(Integer, StringTemperatureID)   \
    F(Integer, StringNum)             \
    F(Single, Ambient1)               \
    F(DateTime, Date1)                \
    F(Single, Ambient2)               \
    F(DateTime, Date2)

namespace model {

class TStringTemperature : public TItem {
    KRO_ITEM(TStringTemperature, TItem, TStringTemperature_FIELDS)
};
KRO_ITEM_RULES(TStringTemperature, TStringTemperature_FIELDS)

class TStringTemperatures : public TItems {
    KRO_ITEMS(TStringTemperatures, TStringTemperature)
};

} // namespace model
