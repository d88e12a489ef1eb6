#include "model/jobs/uPersistentAction_Rules.h"

namespace model {

void TPersistentAction_Rules::ValidateAndConvert_ActionStream(TPersistentAction &, std::string &value)
{
    constexpr std::size_t maxLength = 5000;
    if (value.size() > maxLength)
        throw EItemRuleException("The action is " + std::to_string(value.size()) +
                                 " bytes long; a queued action holds at most " + std::to_string(maxLength) + " bytes");
}

} // namespace model
