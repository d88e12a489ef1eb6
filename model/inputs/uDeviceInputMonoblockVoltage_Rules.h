/*
 * Extends the monoblock voltage's rules base with a caption function; it is static, so it needs no
 * rules object.
 */
#pragma once

#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// Shown by its caption.
struct TDeviceInputMonoblockVoltage_Rules : TDeviceInputMonoblockVoltage_RulesBase {
    static std::string GetDisplayName(const TDeviceInputMonoblockVoltage &item);
};

} // namespace model
