#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// Whether the controller's monoblock bus speaks protocol II. Only
// controllers that can are asked; the others read false and get no frame.
// Read and Write do the same.
class TCvR3kBBUSProtocol : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kBBUSProtocol(TCvModBConnection &connection, std::uint8_t modbusAddress);

    bool BBusII() const { return FBBusII; }

protected:
    void DoExecute() override;

private:
    bool FBBusII = false;
};

} // namespace server
