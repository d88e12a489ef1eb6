#pragma once

#include "model/inputs/uDeviceInputMonoblockVoltage.h"

#include <string>

// Shown by its caption.
struct TDeviceInputMonoblockVoltage_Rules : TDeviceInputMonoblockVoltage_RulesBase {
    static std::string GetDisplayName(const TDeviceInputMonoblockVoltage &item);
};
