#include "uDebugger.h"

#include <fstream>
#include <iostream>
#include <string>

namespace platform {

namespace {

bool TracerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stol(line.substr(10)) != 0;
    return false;
}

} // namespace

void DebuggerOutput(std::string_view text)
{
    if (TracerAttached())
        std::cerr << text << '\n';
}

} // namespace platform
