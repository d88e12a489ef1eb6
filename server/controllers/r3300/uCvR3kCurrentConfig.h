#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uModbusRtti.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>

namespace server {

KRO_DECLARE_EXCEPTION(EInvalidCurrentTransducerChannel, ECvModbSequence);

// The configuration of one current transducer of a unit on the LAN, with
// its limits in amperes or the code -1000300 where one is not set. Read and
// Write both read it.
class TCvR3kCurrentConfig : public TCvModBSequence {
public:
    // Keeps a reference to `connection`, which must outlive the request.
    TCvR3kCurrentConfig(TCvModBConnection &connection, std::uint8_t modbusAddress);

    // The slave address of the unit with the transducer; 0 stands for 247.
    std::uint8_t R3300() const { return FR3300; }
    void SetR3300(std::uint8_t slave) { FR3300 = slave; }
    int Channel() const { return FChannel; }
    // From 1 to the transducers of the request's slave (a capability, learnt
    // now when not known); others raise EInvalidCurrentTransducerChannel.
    void SetChannel(int channel);

    float ChargeLim() const { return FChargeLim; }
    float DischargeLim() const { return FDischargeLim; }
    float FloatLim() const { return FFloatLim; }
    // 0 where none is set.
    float DischargeThreshold() const { return FDischargeThreshold; }
    const TRttiCurrentConfig &Config() const { return FConfig; }

protected:
    void DoExecute() override;

private:
    void DecodeRegisters();

    std::uint8_t FR3300 = 0;
    int FChannel = 1;
    TRttiCurrentConfig FConfig;
    float FChargeLim = 0;
    float FDischargeLim = 0;
    float FFloatLim = 0;
    float FDischargeThreshold = 0;
};

} // namespace server
