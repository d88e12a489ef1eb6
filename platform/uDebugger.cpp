#include "platform/uDebugger.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

namespace platform {

namespace {

bool ReadTracerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::stol(line.substr(10)) != 0;
    return false;
}

} // namespace

bool DebuggerAttached()
{
    using namespace std::chrono;
    static std::atomic<steady_clock::rep> checkedAt{0};
    static std::atomic<bool> attached{false};
    const steady_clock::rep now = steady_clock::now().time_since_epoch().count();
    const steady_clock::rep last = checkedAt.load();
    if (last == 0 || now - last > duration_cast<steady_clock::duration>(seconds(1)).count()) {
        attached = ReadTracerAttached();
        checkedAt = now;
    }
    return attached;
}

void DebuggerOutput(std::string_view text)
{
    if (DebuggerAttached())
        std::cerr << text << '\n';
}

} // namespace platform
