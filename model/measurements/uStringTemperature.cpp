/*
 * Builds the item implementation of the string temperature record from its field list.
 */
#include "model/measurements/uStringTemperature.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TStringTemperature, TStringTemperature_RulesBase, "StringTemperature", "StringTemperatureID",
                        0, TStringTemperature_FIELDS)

} // namespace model
