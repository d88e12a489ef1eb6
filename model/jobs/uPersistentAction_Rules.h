#pragma once

#include "model/jobs/uPersistentAction.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

struct TPersistentAction_Rules : TPersistentAction_RulesBase {
    // An action's XML cut to the column's width could never be read back:
    // a longer text is refused, so the caller learns the action was not queued.
    static void ValidateAndConvert_ActionStream(TPersistentAction &item, std::string &value);
};

} // namespace model
