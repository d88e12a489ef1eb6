/*
 * Reads the controller's hardware and software versions over the connection, hands them to the
 * base class as a pair and then stores the slave address as the ID.
 */
#include "server/controllers/uCvServerDeviceCapability.h"

#include "server/controllers/r3300/uCvR3kVersionInfo.h"

namespace server {

namespace {

std::pair<TVersion, TVersion> ReadVersions(TCvModBConnection &connection, std::uint8_t slaveAddress)
{
    TCvR3kVersionInfo versionInfo(connection, slaveAddress);
    versionInfo.Read();
    return {versionInfo.HardwareVersion(), versionInfo.SoftwareVersion()};
}

} // namespace

// Delegating lets a single read supply both versions, which the base constructor needs before any
// body runs.
TServerDeviceCapability::TServerDeviceCapability(TCvModBConnection &connection, std::uint8_t slaveAddress)
    : TServerDeviceCapability(ReadVersions(connection, slaveAddress), slaveAddress)
{
}

TServerDeviceCapability::TServerDeviceCapability(const std::pair<TVersion, TVersion> &versions,
                                                 std::uint8_t slaveAddress)
    : TDeviceCapability(versions.first, versions.second)
{
    SetID(slaveAddress);
}

} // namespace server
