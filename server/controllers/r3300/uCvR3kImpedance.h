#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

// Reads the time and temperature of a monoblock's last impedance
// measurement (Read), or starts a measurement of one monoblock or of a
// string (Write). Controllers whose monoblock bus lacks protocol II get no
// frame either way.
class TCvR3kImpedance : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kImpedance(TCvModBConnection &connection, std::uint8_t modbusAddress);

    // The monoblock whose last measurement is read, 1-1280; a read of
    // another raises ECvModbSequence before anything is sent.
    int MBNum() const { return FMBNum; }
    void SetMBNum(int mb) { FMBNum = mb; }
    // The string of a forced string measurement: its number less one goes
    // out, except that -1 goes out as 0xFFFF.
    int StringNum() const { return FStringNum; }
    void SetStringNum(int stringNumber) { FStringNum = stringNumber; }
    // A monoblock measurement wins over a string measurement.
    bool ForceMB() const { return FForceMB; }
    void SetForceMB(bool force) { FForceMB = force; }
    bool ForceString() const { return FForceString; }
    void SetForceString(bool force) { FForceString = force; }
    // Where a monoblock measurement is started: the slave that measures the
    // monoblock and its channel there.
    std::uint8_t SlaveMonitorAddress() const { return FSlaveMonitorAddress; }
    void SetSlaveMonitorAddress(std::uint8_t slaveAddress) { FSlaveMonitorAddress = slaveAddress; }
    std::uint16_t LocalChannel() const { return FLocalChannel; }
    void SetLocalChannel(std::uint16_t channel) { FLocalChannel = channel; }

    // 0 and -1000200 until a read finds a measurement.
    TDateTime ImpTime() const { return FImpTime; }
    float ImpTemperature() const { return FImpTemperature; }

protected:
    void DoExecute() override;

private:
    void ReadImpedanceInfo();
    void ForceMeasurement();

    // The caller's, written by the queue thread while the caller waits.
    int FMBNum = 1;
    int FStringNum = 1;
    bool FForceMB = false;
    bool FForceString = false;
    std::uint8_t FSlaveMonitorAddress = DefaultModbusAddress;
    std::uint16_t FLocalChannel = 0;
    TDateTime FImpTime;
    float FImpTemperature = -1000200;
};

} // namespace server
