#pragma once

#include <chrono>
#include <string>

namespace platform {

// How long ShellOpen waits for `xdg-open` to hand the file over. Within a
// desktop session it passes the file to the desktop's opener and exits at
// once; without one it may run the opener itself and stay until that ends.
inline constexpr std::chrono::milliseconds ShellOpenHandOverLimit{10'000};

// Opens a file path or an address ("https://…", "mailto:…") with the
// desktop's default program through `xdg-open`, found on PATH and run with
// an argument vector, never through a shell: the text arrives as one
// argument whatever blanks, quotes or ";" it holds. A relative path that
// begins with "-" is passed as "./…", so it is never taken as an option.
//
// Never waits for the opened program. True when `xdg-open` exited 0 within
// `handOverLimit` (the desktop took the text), or is still running then
// (it runs the opener itself); false when it could not be started or exited
// with a failure (no such file, no program for the type, no desktop). A
// `xdg-open` left running is reaped by a later call. Callable from any
// thread.
bool ShellOpen(const std::string &pathOrAddress, std::chrono::milliseconds handOverLimit = ShellOpenHandOverLimit);

} // namespace platform
