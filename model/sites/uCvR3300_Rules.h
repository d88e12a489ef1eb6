#pragma once

#include "model/sites/uCvR3300.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// A controller is shown by its system name.
struct TCvR3300_Rules : TCvR3300_RulesBase {
    static std::string GetDisplayName(const TCvR3300 &item);
};

} // namespace model
