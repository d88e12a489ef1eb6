#pragma once

#include "model/inputs/uDeviceInputImpedance.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// Shown by its caption.
struct TDeviceInputImpedance_Rules : TDeviceInputImpedance_RulesBase {
    static std::string GetDisplayName(const TDeviceInputImpedance &item);
};

} // namespace model
