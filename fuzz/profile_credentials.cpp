// A profile's stored credentials as read at start: the older scrambled form,
// the enciphered forms under the installation's key or one of the input's
// own, never crash; text the enciphered form rejects gives a clear error,
// and what it accepts round-trips.

#include "KroShare/uKroExceptions.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace kroshare;

namespace {

constexpr std::string_view InstallationKey = "Z3M8PQ1XW6RK4TJ9VB2NH7DY5GA0FG8QS3A1";

void Decode(std::string_view stored, std::string_view key)
{
    (void)UnscrambleOlderFormA(stored);
    try {
        const std::string plain = DecipherProfileText(stored, key);
        Require(DecipherProfileText(EncipherProfileText(plain, key), key) == plain,
                "an accepted credential enciphers back to the same text");
    } catch (const EConvertError &e) {
        Require(std::string_view(e.what()).find("Base64") != std::string_view::npos,
                "a rejected credential names the form it lacks");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    Decode(input, InstallationKey);
    // A first line of 1 to 56 bytes is a key of the input's own.
    const std::size_t end = input.find('\n');
    if (end != std::string_view::npos && end > 0 && end <= 56)
        Decode(input.substr(end + 1), input.substr(0, end));
    return 0;
}
