#pragma once

#include <string_view>

namespace platform {

// Text for a debugger watching the process, the stand-in for the debug
// string channel: written to standard error only while a tracer is attached.
// Thread-safe.
void DebuggerOutput(std::string_view text);
// Whether a tracer is attached, asked of the kernel at most once a second:
// callers on hot paths build their text only then.
bool DebuggerAttached();

} // namespace platform
