#include "model/measurements/uStringTemperature.h"

KRO_ITEM_IMPLEMENTATION(TStringTemperature, TStringTemperature_RulesBase, "StringTemperature", "StringTemperatureID",
                        0, TStringTemperature_FIELDS)
