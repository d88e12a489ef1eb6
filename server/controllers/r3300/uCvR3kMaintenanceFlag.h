#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// Whether the controller's maintenance text says "done" (in any letter
// case). Read reads it; Write clears the flag and sends nothing.
class TCvR3kMaintenanceFlag : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kMaintenanceFlag(TCvModBConnection &connection, std::uint8_t modbusAddress);

    bool MaintenanceFlag() const { return FMaintenanceFlag; }

protected:
    void DoExecute() override;

private:
    bool FMaintenanceFlag = false;
};

} // namespace server
