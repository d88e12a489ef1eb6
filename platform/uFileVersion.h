#pragma once

#include <string>

namespace platform {

// The file version of a program as "major.minor.release.build". Linux
// programs carry no version resource, so the build writes it into the text
// file "<program>.version" beside each of our programs; this reads that
// file. Raises EPlatformError when there is none or it holds no such four
// numbers.
std::string GetExternalExeVersion(const std::string &programPath);

} // namespace platform
