#pragma once

#include <string>
#include <string_view>
#include <vector>

// The argument that follows the first one equal to the switch (case
// counts); empty when the switch is absent or last.
std::string GetCmdLineParam(std::string_view switchName, const std::vector<std::string> &arguments);
// The same over the program's own command line.
std::string GetCmdLineParam(std::string_view switchName);
