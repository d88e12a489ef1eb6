#pragma once

#include "model/inputs/uDeviceInputStringVoltage.h"

#include <string>

// Shown by its caption.
struct TDeviceInputStringVoltage_Rules : TDeviceInputStringVoltage_RulesBase {
    static std::string GetDisplayName(const TDeviceInputStringVoltage &item);
};
