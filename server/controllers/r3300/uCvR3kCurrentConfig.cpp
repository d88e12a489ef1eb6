#include "server/controllers/r3300/uCvR3kCurrentConfig.h"

#include "server/controllers/r3300/uR3300Addresses.h"

#include <cmath>

namespace server {

namespace {

constexpr float CurrentNotSet = -1000300;

// The controller marks a limit as not set by a value whose integer part is
// -1, or 1 for the discharge limit and threshold.
bool IntegerPartIs(float value, float integer)
{
    return std::trunc(value) == integer;
}

} // namespace

TCvR3kCurrentConfig::TCvR3kCurrentConfig(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kCurrentConfig")
{
}

void TCvR3kCurrentConfig::SetChannel(int channel)
{
    if (channel < 1 || channel > Connection().Capability(ModbusAddress()).CurrentSensor())
        throw EInvalidCurrentTransducerChannel("Invalid Current Transducer Channel");
    FChannel = channel;
}

void TCvR3kCurrentConfig::DoExecute()
{
    SetModbusAddress(FR3300 != 0 ? FR3300 : DefaultModbusAddress);
    const int stride = Connection().Capability(ModbusAddress()).IsR3300() ? R3300_CURRENT_CONFIG_STRIDE_GEN1
                                                                          : R3300_CURRENT_CONFIG_STRIDE;
    TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), FConfig.GetRecordInfo(),
                                   static_cast<std::uint16_t>(R3300_HOLDING_CURRENT_CONFIG + stride * (FChannel - 1)),
                                   ModbusAddress());
    DecodeRegisters();
}

void TCvR3kCurrentConfig::DecodeRegisters()
{
    const float charge = FConfig.GetChgLimit();
    const float discharge = FConfig.GetDisLimit();
    const float floatLimit = FConfig.GetFltLimit();
    const float threshold = FConfig.GetDisThreshold();
    FChargeLim = IntegerPartIs(charge, -1) ? CurrentNotSet : charge;
    FDischargeLim = IntegerPartIs(discharge, 1) ? CurrentNotSet : discharge;
    FFloatLim = IntegerPartIs(floatLimit, -1) ? CurrentNotSet : floatLimit;
    FDischargeThreshold = IntegerPartIs(threshold, 1) ? 0 : threshold;
}

} // namespace server
