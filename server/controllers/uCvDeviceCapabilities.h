#pragma once

#include "server/controllers/uCvDeviceCapability.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <vector>

namespace server {

// The capabilities learnt for the slave addresses of one connection. The
// list owns them and never drops one while it lives, so a capability it
// handed out stays valid as long as the list.
//
// Threads: not safe for concurrent use; its owner guards it.
class TDeviceCapabilities {
public:
    // Returns the capability, which the list now owns.
    const TDeviceCapability &Add(std::unique_ptr<TDeviceCapability> capability);
    // The first capability of that slave address, or none.
    const TDeviceCapability *GetByID(int slaveAddress) const;

private:
    std::vector<std::unique_ptr<TDeviceCapability>> FItems;
};

} // namespace server
