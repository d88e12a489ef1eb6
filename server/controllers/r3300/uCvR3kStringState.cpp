#include "server/controllers/r3300/uCvR3kStringState.h"

#include "server/controllers/r3300/uR3300Addresses.h"

namespace server {

TCvR3kStringState::TCvR3kStringState(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kStringState")
{
}

void TCvR3kStringState::DoExecute()
{
    const bool fourBits = Connection().Capability(ModbusAddress()).HasIntermittentCharging();
    TCvModBHelper::ReadInputRegs(SubFrame(), &Connection(), FModbRegs, R3300_INPUT_STRING_STATES, ModbusAddress());
    const int bits = fourBits ? 4 : 2;
    const int perRegister = 16 / bits;
    const unsigned mask = (1u << bits) - 1;
    for (int s = 0; s < StringCount; ++s)
        FStringStates[s] = static_cast<std::uint8_t>(FModbRegs[s / perRegister] >> (bits * (s % perRegister)) & mask);
}

int TCvR3kStringState::GetStringState(int stringNumber) const
{
    if (stringNumber < 1 || stringNumber > StringCount)
        throw ERangeError("String number " + std::to_string(stringNumber) + " has no state; strings are 1 to " +
                          std::to_string(StringCount));
    return FStringStates[stringNumber - 1];
}

std::string TCvR3kStringState::GetStringStateAsString(int stringNumber, std::string unknown) const
{
    const std::string_view text = StringStateText(GetStringState(stringNumber));
    return text.empty() ? unknown : std::string(text);
}

} // namespace server
