/*
 * Finds the argument behind a command-line switch.
 */
#include "client/foundation/uCvCmd.h"

#include "platform/uProgramFolder.h"

#include <algorithm>

std::string GetCmdLineParam(std::string_view switchName, const std::vector<std::string> &arguments)
{
    const auto found = std::ranges::find(arguments, switchName);
    if (found == arguments.end() || std::next(found) == arguments.end())
        return {};
    // Returned unchecked, even if it is a switch itself: "-a -b" gives "-b" for "-a".
    return *std::next(found);
}

std::string GetCmdLineParam(std::string_view switchName)
{
    return GetCmdLineParam(switchName, platform::CommandLineArguments());
}
