#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// One R3300 alarm as the controller's detail registers give it, cut to the
// widths of the registers' fields: read by the detail request, rebuilt from a
// cached detail by the event adaptor. In memory only; a plain value, copied
// between threads rather than shared.
struct TR3kAlarmPacket {
    std::int32_t FAlarmIndex = 0;
    std::uint8_t FCategory = 0; // 0: the index holds no alarm
    // The unit byte: the LAN unit that raised the alarm (0 the main unit),
    // not the controller's key.
    std::uint8_t FR3300ID = 0;
    std::uint8_t FChainNum = 0;
    std::uint8_t FLocation = 0;
    TDateTime FdtDateTime;
    std::uint16_t FMBNum2 = 0;
    std::uint16_t FMBNum1 = 0;
    std::uint16_t FMaxLimit = 0;
    std::uint16_t FMinLimit = 0;
};

} // namespace server
