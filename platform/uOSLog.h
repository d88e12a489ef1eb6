#pragma once

#include <string_view>

namespace platform {

// Writes one entry to the system log (syslog) under the given program name:
// an error entry when isError, else an information entry. Thread-safe.
void WriteOSLog(std::string_view application, std::string_view text, bool isError);

} // namespace platform
