#pragma once

#include "model/inputs/uDeviceInputImpedance.h"

#include <string>

// Shown by its caption.
struct TDeviceInputImpedance_Rules : TDeviceInputImpedance_RulesBase {
    static std::string GetDisplayName(const TDeviceInputImpedance &item);
};
