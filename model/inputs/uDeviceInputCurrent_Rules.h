#pragma once

#include "model/inputs/uDeviceInputCurrent.h"

#include <string>

// Shown by its caption.
struct TDeviceInputCurrent_Rules : TDeviceInputCurrent_RulesBase {
    static std::string GetDisplayName(const TDeviceInputCurrent &item);
};
