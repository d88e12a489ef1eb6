#pragma once

#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// Shown by its caption.
struct TDeviceInputMBPostTemp_Rules : TDeviceInputMBPostTemp_RulesBase {
    static std::string GetDisplayName(const TDeviceInputMBPostTemp &item);
};

} // namespace model
