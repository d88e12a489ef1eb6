#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// Whether the controller's configuration changed since the flag was last
// cleared: Read reads the flag, Write clears it.
class TCvR3kConfigFlag : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kConfigFlag(TCvModBConnection &connection, std::uint8_t modbusAddress);

    bool HasConfigChanged() const { return FHasConfigChanged; }

protected:
    void DoExecute() override;

private:
    bool FHasConfigChanged = false;
};

} // namespace server
