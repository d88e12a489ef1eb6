#pragma once

#include "model/topology/uBatteryType.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// The tables are refused when they do not fit their column: cutting them
// could leave half a pair, which every reader would take for a wrong value.
struct TBatteryType_Rules : TBatteryType_RulesBase {
    static void ValidateAndConvert_LifetimeCyclesTable(TBatteryType &item, std::string &value);
    static void ValidateAndConvert_CapacityTable(TBatteryType &item, std::string &value);
};

} // namespace model
