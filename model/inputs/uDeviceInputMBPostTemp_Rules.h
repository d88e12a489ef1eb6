#pragma once

#include "model/inputs/uDeviceInputMBPostTemp.h"

#include <string>

// Shown by its caption.
struct TDeviceInputMBPostTemp_Rules : TDeviceInputMBPostTemp_RulesBase {
    static std::string GetDisplayName(const TDeviceInputMBPostTemp &item);
};
