#include "server/controllers/uCvDeviceCapabilities.h"

namespace server {

const TDeviceCapability &TDeviceCapabilities::Add(std::unique_ptr<TDeviceCapability> capability)
{
    FItems.push_back(std::move(capability));
    return *FItems.back();
}

const TDeviceCapability *TDeviceCapabilities::GetByID(int slaveAddress) const
{
    for (const std::unique_ptr<TDeviceCapability> &capability : FItems)
        if (capability->ID() == slaveAddress)
            return capability.get();
    return nullptr;
}

} // namespace server
