#pragma once

#include "model/uModelNamespace.h"
#include "model/users/uCvUser.h"

#include <string>

namespace model {

// Contact fields reach alarm e-mails and SMS gateways, so they refuse
// control characters; otherwise the checks are deliberately loose. Each
// refusal raises EItemRuleException and the field keeps its value.
struct TCvUser_Rules : TCvUser_RulesBase {
    // Empty, or holding both an "@" and a "." anywhere.
    static void ValidateAndConvert_EMail(TCvUser &item, std::string &value);
    // Spaces, apostrophes, brackets, "+", "-" and digits only.
    static void ValidateAndConvert_PhoneNumber(TCvUser &item, std::string &value);
    static void ValidateAndConvert_SMSNumber(TCvUser &item, std::string &value);
    // Upper-cases a to z; other characters are kept.
    static void ValidateAndConvert_UserName(TCvUser &item, std::string &value);
};

} // namespace model
