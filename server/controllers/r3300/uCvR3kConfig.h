#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

KRO_DECLARE_EXCEPTION(ECvR3kConfig, ECvModbSequence);

// Makes a controller save its configuration to non-volatile memory: the
// command goes to every unit on the LAN as a broadcast and to the request's
// slave, whose result register is then polled. Read and Write do the same;
// the request either completes or raises ECvR3kConfig. It holds the
// connection for up to 30 polls 300 ms apart.
class TCvR3kConfig : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kConfig(TCvModBConnection &connection, std::uint8_t modbusAddress);

protected:
    void DoExecute() override;
};

} // namespace server
