#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// Where one monoblock is measured: the unit on the LAN and its local
// channel there. Read reads the mapping; Write sends nothing.
class TCvR3kMonoblockMappings : public TCvModBSequence {
public:
    static constexpr int MaxMonoblock = 1280;

    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kMonoblockMappings(TCvModBConnection &connection, std::uint8_t modbusAddress);

    int MBNumber() const { return FMBNUmber; }
    // 0: the request sends nothing. Checked when the request runs: above
    // MaxMonoblock it raises ECvModbSequence.
    void SetMBNumber(int monoblock) { FMBNUmber = monoblock; }

    // The unit's slave address; a mapping naming none means the
    // controller itself, 247.
    std::uint8_t MonitorAddress() const { return FMonitorAddress; }
    std::uint16_t LocalChannel() const { return FLocalChannel; }

protected:
    void DoExecute() override;

private:
    int FMBNUmber = 0;
    std::uint8_t FMonitorAddress = 0;
    std::uint16_t FLocalChannel = 0;
};

} // namespace server
