#pragma once

#include <string>
#include <vector>

namespace platform {

// The running program's file, from /proc/self/exe.
std::string ProgramPath();

// The program's file name without folder and extension ("CvMonitorServer").
std::string ProgramName();

// The folder that holds the program's settings, credentials and logs: the
// environment variable VELTO_HOME when set, else the program's own folder.
// Always without a trailing "/".
std::string ProgramFolder();

// The program's command-line arguments, without the program name.
std::vector<std::string> CommandLineArguments();

} // namespace platform
