#pragma once

#include <ctime>
#include <string>

namespace services {

// A local time as files for people show it: the environment's short date
// (its LC_TIME, whatever the process locale was switched to), followed by
// its long time when `withTime`.
std::string LocaleDateText(const std::tm &parts, bool withTime);

} // namespace services
