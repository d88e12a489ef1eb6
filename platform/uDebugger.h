#pragma once

#include <string_view>

namespace platform {

// Text for a debugger watching the process, the stand-in for the debug
// string channel: written to standard error only while a tracer is attached.
// Thread-safe.
void DebuggerOutput(std::string_view text);

} // namespace platform
