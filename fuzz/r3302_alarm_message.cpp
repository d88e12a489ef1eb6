// An alarm message of an R3302's alarm websocket read into a batch of the
// controller's active alarms. Whatever the text, the reader raises nothing:
// it gives no batch, or one of the controller whose every alarm is stamped
// with the controller, at most one alarm per two bytes of text.

#include "fuzz/FuzzSupport.h"
#include "server/controllers/r3302/uR3302WebConnectionAlarms.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

using namespace server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr int MonitorId = 42;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::optional<TR3302AlarmBatch> batch = ReadR3302AlarmMessage(text, MonitorId);
    if (!batch)
        return 0;
    Require(batch->R3302ID == MonitorId && batch->Details, "a batch belongs to the controller");
    Require(static_cast<std::size_t>(batch->Details->Count()) <= size / 2, "every alarm has its own object");
    for (const TR3302EventDetail *detail : batch->Details->Records())
        Require(detail->GetR3302ID() == MonitorId, "every alarm is stamped with the controller");
    return 0;
}
