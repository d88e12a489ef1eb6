/*
 * Reads one of three things about the digital inputs, chosen by FDataToRead: the state bits, the
 * alarm bits or one input's configuration. Both bit reads go through ReadStates, which fills a
 * fixed array and a count, and the getters look no further than that count. Input numbers are
 * 1-based in the state getters but 0-based in SetInput.
 */
#include "server/controllers/r3300/uCvR3kInputs.h"

#include "server/controllers/r3300/uModbusRtti.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include <algorithm>

namespace server {

namespace {

// `count` must lie between 0 and MaxInputs; ReadStates keeps it there.
std::vector<bool> FirstFlags(const std::array<bool, TCvR3kInputs::MaxInputs> &states, int count)
{
    return std::vector<bool>(states.begin(), states.begin() + count);
}

// The range test comes first, so that an input of 0 or one past `count` never reaches the array.
bool Flag(const std::array<bool, TCvR3kInputs::MaxInputs> &states, int count, int input)
{
    return input >= 1 && input <= count && states[static_cast<std::size_t>(input - 1)];
}

} // namespace

TCvR3kInputs::TCvR3kInputs(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kInputs")
{
}

void TCvR3kInputs::SetInput(int input)
{
    if (input < 0 || input >= MaxInputs)
        throw ECvR3kInputInvalid("Invalid input number " + std::to_string(input));
    FInput = input;
}

std::vector<bool> TCvR3kInputs::InputStates() const
{
    return FirstFlags(FInputStates, FInputStateCount);
}

std::vector<bool> TCvR3kInputs::AlarmStates() const
{
    return FirstFlags(FAlarmStates, FAlarmStateCount);
}

bool TCvR3kInputs::GetInputState(int input) const
{
    return Flag(FInputStates, FInputStateCount, input);
}

bool TCvR3kInputs::GetAlarmState(int input) const
{
    return Flag(FAlarmStates, FAlarmStateCount, input);
}

void TCvR3kInputs::DoExecute()
{
    switch (FDataToRead) {
    case idState:
        DoReadInputState();
        return;
    case idAlarmState:
        DoReadInputAlarmState();
        return;
    case idDescription:
        DoReadDescription();
        return;
    }
    // Reached when a cast has put another value into the enum, which its std::uint8_t base allows.
    throw ECvR3kInputInvalid("Invalid input data request " + std::to_string(static_cast<int>(FDataToRead)));
}

void TCvR3kInputs::DoReadInputState()
{
    ReadStates(R3300_INPUT_DIGITAL_INPUT_STATES, FInputStates, FInputStateCount);
}

void TCvR3kInputs::DoReadInputAlarmState()
{
    ReadStates(R3300_INPUT_DIGITAL_INPUT_ALARMS, FAlarmStates, FAlarmStateCount);
}

void TCvR3kInputs::ReadStates(std::uint16_t start, std::array<bool, MaxInputs> &states, int &count)
{
    // Cleared before the request, so that a read ended by an exception leaves no old states
    // behind.
    states.fill(false);
    count = 0;
    const TDeviceCapability &capability = Connection().Capability(ModbusAddress());
    if (!capability.HasInputAlarms())
        return;
    // Capped to what the arrays hold: a capability of 80 inputs becomes 64, read as 4 registers of
    // 16 bits.
    const int inputs = std::min(capability.MaxInputAlarms(), MaxInputs);
    std::array<std::uint16_t, MaxInputs / 16> regs{};
    const std::span<std::uint16_t> block(regs.data(), static_cast<std::size_t>(inputs / 16));
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), block, start, ModbusAddress());
    for (int k = 1; k <= inputs; ++k)
        states[static_cast<std::size_t>(k - 1)] = R3300Utils::IsBitSetItem(block, k);
    // Set last, so the getters show states only once the whole block has been decoded.
    count = inputs;
}

void TCvR3kInputs::DoReadDescription()
{
    if (!Connection().Capability(ModbusAddress()).HasInputAlarms()) {
        // FInput counts from 0 and the name from 1: FInput 0 gives "Input 1".
        FDescription = "Input " + std::to_string(FInput + 1);
        FAlarmDelay = 0;
        return;
    }
    TRttiInputAlarmConfig config;
    // The inputs' configuration blocks follow one another, so input 2 starts two block lengths
    // after the base address.
    TCvModBHelper::ReadHoldingRegs(
        SubFrame(), &Connection(), config.GetRecordInfo(),
        static_cast<std::uint16_t>(R3300_HOLDING_INPUT_ALARM_CONFIG + R3300_INPUT_ALARM_CONFIG_REGS * FInput),
        ModbusAddress());
    FDescription = config.GetDescription();
    FAlarmDelay = config.GetAlarmDelay();
}

} // namespace server
