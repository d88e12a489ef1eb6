#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/uCvDeviceCapability.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <string>

namespace server {

// Reads a controller's identity: its software and hardware versions, the
// option word with the network baud rate, and the RS-232 baud rate code.
// Read and Write do the same.
class TCvR3kVersionInfo : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kVersionInfo(TCvModBConnection &connection, std::uint8_t modbusAddress);

    const TVersion &HardwareVersion() const { return FHardwareVersion; }
    const TVersion &SoftwareVersion() const { return FSoftwareVersion; }
    std::string GetHardwareVersionString() const { return FHardwareVersion.AsString(); }
    std::string GetSoftwareVersionString() const { return FSoftwareVersion.AsString(); }

    std::uint16_t Options() const { return FOptions; }
    bool NonRelease() const { return FNonRelease; }
    bool ModbusRTUProtocol() const { return FModbusRTUProtocol; }
    bool Gateway() const { return FGateway; }
    bool MultiSlave() const { return FMultiSlave; }
    // Bits set in the option word's high byte.
    bool UnknownOptions() const { return FUnknownOptions; }
    // 0 when the index is none of the nine rates.
    int NetworkBaudRate() const { return FNetworkBaudRate; }
    // The code as read.
    std::uint16_t RS232BaudRate() const { return FRS232BaudRate; }
    // The rate of the RS-232 code ("9600"); an unknown code gives `unknown`.
    std::string GetRS232BaudRateString(std::string unknown = "") const;

protected:
    void DoExecute() override;

private:
    // The caller's, written by the queue thread while the caller waits.
    TVersion FHardwareVersion;
    TVersion FSoftwareVersion;
    std::uint16_t FOptions = 0;
    bool FNonRelease = false;
    bool FModbusRTUProtocol = false;
    bool FGateway = false;
    bool FMultiSlave = false;
    bool FUnknownOptions = false;
    int FNetworkBaudRate = 0;
    std::uint16_t FRS232BaudRate = 0;
};

} // namespace server
