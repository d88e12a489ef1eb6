#pragma once

#include <string>
#include <vector>

namespace platform {

// The machine's serial ports from the kernel's tty class folder: each
// ttyS<n> that is backed by a real UART (its "type" is not 0) as "COM<n+1>",
// in number order, then each ttyUSB*/ttyACM* that has a device behind it as
// its "/dev/..." path.
std::vector<std::string> SerialPortNames(const std::string &ttyClassFolder = "/sys/class/tty");

} // namespace platform
