#pragma once

#include <stdexcept>

namespace platform {

// A failure of an operating-system stand-in. The platform layer sits below
// the system's exception hierarchy; callers above translate it into their
// own classes (data protection failures become EOSError).
class EPlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
