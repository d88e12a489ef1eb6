#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <span>

namespace server {

KRO_DECLARE_EXCEPTION(EInvalidTempTransducerChannel, ECvModbSequence);

// A temperature sensor's configuration; limits in whole degrees, or the
// no-reading code -1000200 where none is set.
struct TTempConfig {
    std::uint16_t MBString = 0;
    double HighLimit = 0;
    double LowLimit = 0;
    std::uint16_t TransducerNum = 0;
};

// The configuration of one temperature sensor of a unit on the LAN. Read
// reads it from that unit; Write only turns the request to that unit.
class TCvR3kTempConfig : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kTempConfig(TCvModBConnection &connection, std::uint8_t modbusAddress);

    // The slave address of the unit with the sensor; 0 stands for 247.
    std::uint8_t R3300() const { return FR3300; }
    void SetR3300(std::uint8_t slave) { FR3300 = slave; }
    int Channel() const { return FChannel; }
    // From 1 to the sensors of the request's slave (a capability, learnt now
    // when not known); others raise EInvalidTempTransducerChannel.
    void SetChannel(int channel);

    const TTempConfig &Data() const { return FData; }
    double HighLim() const { return FData.HighLimit; }
    double LowLim() const { return FData.LowLimit; }

protected:
    void DoExecute() override;

private:
    void DecodeRegisters(std::span<const std::uint16_t> regs);

    std::uint8_t FR3300 = 0;
    int FChannel = 1;
    TTempConfig FData;
};

} // namespace server
