#pragma once

#include <cstdint>
#include <string>

#include "protocol/uProtocolNamespace.h"

namespace protocol {

// A parameter packet: the pass flag "Y" (or "N" for an error packet), the
// parameters in order, each opening with its type code, then the parameter
// count in 8 upper-case hexadecimal digits. Lists count their nested count
// parameter and each element besides themselves, so a list of n adds n + 2.
enum TCvTypes : std::uint8_t {
    cvString = 0,
    cvInt = 1,
    cvDouble = 2,
    cvCurrency = 3,
    cvDateTime = 4,
    cvBoolean = 5,
    cvIntegers = 6,
    cvItem = 7,
    cvItems = 8,
    cvBooleans = 9,
    cvBitmap = 10,
};

// A currency value: a count of ten-thousandths.
using TCurrency = std::int64_t;

// The call the calling thread is making, for the reader's log lines; a
// client's call sets it before sending, the server leaves it empty.
void SetCvThreadCallName(std::string name);
const std::string &CvThreadCallName();

} // namespace protocol
