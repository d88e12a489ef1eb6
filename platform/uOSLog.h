#pragma once

#include <string_view>

namespace platform {

// Writes one entry to the system log (syslog) under the given program name:
// an error entry when isError, else an information entry. Thread-safe.
void WriteOSLog(std::string_view application, std::string_view text, bool isError);

// Also writes every later entry to standard error, as "<name>[<pid>]: <text>",
// for a daemon whose standard error is not the journal already (run in a
// terminal, or where no system logger listens). Off at start; thread-safe.
void SetOSLogEcho(bool echo);

// Turns the echo on unless standard error is the journal that systemd gave
// the program. Before anything else, on the main thread.
void EchoOSLogOutsideTheJournal();

} // namespace platform
