#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// The controller's charging regime. Read reads it from controllers with
// intermittent charging (others give 0 and get no frame); Write writes it
// to any controller.
class TCvR3kChargingRegime : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kChargingRegime(TCvModBConnection &connection, std::uint8_t modbusAddress);

    int ChargingRegime() const { return FChargingRegime; }
    // Written as its low 16 bits.
    void SetChargingRegime(int regime) { FChargingRegime = regime; }

protected:
    void DoExecute() override;

private:
    int FChargingRegime = 0;
};

} // namespace server
