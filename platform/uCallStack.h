#pragma once

#include <string>

namespace platform {

// The calling thread's stack, innermost frame first, one frame per line:
// module, symbol and offset when known, and the address. `skip` leaves out
// that many frames above the caller of this function.
std::string CallStackText(int skip = 0);

} // namespace platform
