// The numbers the main window reads from the server's notices: the readers
// never crash, refuse only with EConvertError, and a transaction count made
// of any two 64-bit numbers and a flag reads back its flag.

#include "KroShare/uKroExceptions.h"
#include "client/shell/uServerNotices.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using namespace kroshare;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto quietly = [](auto read) {
        try {
            read();
        } catch (const EConvertError &) {
        }
    };
    quietly([&] { AlarmStateCount(text); });
    quietly([&] { NoticeCount(text); });
    quietly([&] { TransactionWarningShown(text); });

    if (size >= 17) {
        std::int64_t current = 0, limit = 0;
        std::memcpy(&current, data, 8);
        std::memcpy(&limit, data + 8, 8);
        const bool flag = (data[16] & 1) != 0;
        const std::string notice =
            std::to_string(current) + "," + std::to_string(limit) + "," + (flag ? "1" : "0");
        Require(TransactionWarningShown(notice) == flag, "a count of two 64-bit numbers reads back its flag");
    }
    return 0;
}
