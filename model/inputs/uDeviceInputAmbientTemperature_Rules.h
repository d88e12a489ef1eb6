#pragma once

#include "model/inputs/uDeviceInputAmbientTemperature.h"

#include <string>

// Shown by its caption.
struct TDeviceInputAmbientTemperature_Rules : TDeviceInputAmbientTemperature_RulesBase {
    static std::string GetDisplayName(const TDeviceInputAmbientTemperature &item);
};
