#pragma once

#include "model/inputs/uDeviceInputCurrent.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// Shown by its caption.
struct TDeviceInputCurrent_Rules : TDeviceInputCurrent_RulesBase {
    static std::string GetDisplayName(const TDeviceInputCurrent &item);
};

} // namespace model
