#pragma once

#include "server/controllers/uCvDeviceCapability.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <utility>

namespace server {

class TCvModBConnection;

// The capability of a controller, built from the versions it reports.
class TServerDeviceCapability : public TDeviceCapability {
public:
    // Reads the versions of the slave over the connection: at once on the
    // connection's queue thread (inside a request), through the queue from
    // any other thread. A failed read raises, and no capability is made.
    TServerDeviceCapability(TCvModBConnection &connection, std::uint8_t slaveAddress);

private:
    // Hardware and software version.
    TServerDeviceCapability(const std::pair<TVersion, TVersion> &versions, std::uint8_t slaveAddress);
};

} // namespace server
