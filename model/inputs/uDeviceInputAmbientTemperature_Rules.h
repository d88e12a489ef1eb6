/*
 * Declares the rules struct that the ambient temperature class is implemented with, replacing the
 * display name of its rules base.
 */
#pragma once

#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// Shown by its caption.
struct TDeviceInputAmbientTemperature_Rules : TDeviceInputAmbientTemperature_RulesBase {
    static std::string GetDisplayName(const TDeviceInputAmbientTemperature &item);
};

} // namespace model
