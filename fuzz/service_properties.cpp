// The property lines the service manager prints and the kernel's up-time
// text. What the readers take from them is a value of one line of the input.

#include "fuzz/FuzzSupport.h"
#include "platform/uCvServiceStatus.h"
#include "platform/uSystemInformation.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const platform::TUnitState state = platform::ParseUnitProperties(text);
    for (const std::string &value : {state.LoadState, state.ActiveState}) {
        Require(value.find('\n') == std::string::npos, "a state within one line");
        Require(text.find(value) != std::string_view::npos, "a state taken from the input");
    }
    if (platform::ParseUpTimeMilliseconds(text))
        Require(!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])), "an up time begins with a digit");
    return 0;
}
