/*
 * Extends the string voltage's rules base with a caption function; it is static, so it needs no
 * rules object.
 */
#pragma once

#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// Shown by its caption.
struct TDeviceInputStringVoltage_Rules : TDeviceInputStringVoltage_RulesBase {
    static std::string GetDisplayName(const TDeviceInputStringVoltage &item);
};

} // namespace model
