#include "platform/uCallStack.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <execinfo.h>
#include <memory>

namespace platform {

std::string CallStackText(int skip)
{
    constexpr int MaxFrames = 64;
    std::array<void *, MaxFrames> frames;
    const int count = backtrace(frames.data(), MaxFrames);
    const std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames.data(), count), &std::free);
    if (!symbols)
        return {};
    std::string text;
    // Frame 0 is this function.
    for (int i = 1 + std::max(skip, 0); i < count; ++i) {
        if (!text.empty())
            text += '\n';
        text += symbols.get()[i];
    }
    return text;
}

} // namespace platform
