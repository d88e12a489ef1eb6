#pragma once

#include <string_view>

namespace platform {

// The kernel's identifier of the calling thread, the number log lines and
// lock messages show.
int CurrentThreadId();

// Names the calling thread for debuggers, top and ps (cut to 15 bytes).
void SetOSThreadName(std::string_view name);

} // namespace platform
