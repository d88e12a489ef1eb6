#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uModbusRtti.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// The configuration of one monoblock. Read selects the monoblock and reads
// its block into Config; Write selects it and writes Config.
class TCvR3kMonoblockConfig : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kMonoblockConfig(TCvModBConnection &connection, std::uint8_t modbusAddress);

    std::uint16_t MonoblockNumber() const { return FMonoblockNumber; }
    void SetMonoblockNumber(std::uint16_t monoblockNumber) { FMonoblockNumber = monoblockNumber; }

    TRttiMBCfg &Config() { return FConfig; }
    const TRttiMBCfg &Config() const { return FConfig; }

protected:
    void DoExecute() override;

private:
    std::uint16_t FMonoblockNumber = 1;
    TRttiMBCfg FConfig;
};

} // namespace server
