#include "tools/veltoutils/uVeltoUtilsModule.h"

#include "KroShare/uKroStrings.h"

using namespace kroshare;

namespace veltoutils {

bool ParseOption(const std::vector<std::string> &arguments, std::string_view name, std::string &value)
{
    const std::string option = "-" + LowerCase(name);
    value.clear();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (LowerCase(arguments[i]) != option)
            continue;
        // The first argument after the option is the value whatever it
        // begins with, so "-Connect -List" gives Connect the value "-List";
        // a path split at its blanks is joined again.
        for (std::size_t j = i + 1; j < arguments.size(); ++j) {
            if (j > i + 1 && arguments[j].starts_with('-'))
                break;
            if (j > i + 1)
                value += ' ';
            value += arguments[j];
        }
        return true;
    }
    return false;
}

bool TVeltoUtilsModule::ParamExists(std::string_view name) const
{
    std::string value;
    return ParseOption(FContext.Arguments, name, value);
}

bool TVeltoUtilsModule::ParseParam(std::string_view name, std::string &value) const
{
    return ParseOption(FContext.Arguments, name, value);
}

} // namespace veltoutils
