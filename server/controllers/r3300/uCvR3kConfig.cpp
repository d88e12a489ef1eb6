#include "server/controllers/r3300/uCvR3kConfig.h"

#include "server/controllers/r3300/uR3300Addresses.h"

#include <array>
#include <chrono>
#include <thread>

namespace server {

namespace {

constexpr std::uint8_t Broadcast = 0;
constexpr std::uint16_t SaveCommand = 0xFFFF;
// The result register: 0 while saving, 1 saved, 2 or more failed.
constexpr std::uint16_t Saving = 0;
constexpr std::uint16_t Saved = 1;
constexpr int MaxPolls = 30;
constexpr auto PollPause = std::chrono::milliseconds(300);

} // namespace

TCvR3kConfig::TCvR3kConfig(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kConfig")
{
}

void TCvR3kConfig::DoExecute()
{
    // A broadcast gets no reply.
    TCvModBSubFrame &frame = SubFrame();
    frame.Clear();
    frame.Add(Broadcast, ModbusFunction::PresetRegisters, {});
    frame.AddDataWord(R3300_HOLDING_SAVE_CONFIG);
    frame.AddDataWord(1);
    frame.AddDataByte(2);
    frame.AddDataWord(SaveCommand);
    if (!Connection().ProcessSubFrame(frame, false))
        throw ECvR3kConfig("Unable to send Save Configuration broad cast command for ID=" +
                           std::to_string(Connection().R3300ID()) + ".");

    const std::array<std::uint16_t, 1> command{SaveCommand};
    TCvModBHelper::PresetRegs(frame, &Connection(), command, R3300_HOLDING_SAVE_CONFIG, ModbusAddress());
    std::uint16_t result = Saving;
    int polls = 0;
    do {
        result = TCvModBHelper::ReadHoldingReg(frame, &Connection(), R3300_HOLDING_SAVE_CONFIG, ModbusAddress());
        ++polls;
        std::this_thread::sleep_for(PollPause);
    } while (result == Saving && polls < MaxPolls);
    if (result == Saving)
        throw ECvR3kConfig("Unable to complete Battery monitor configuration save to non volatile memory.");
    if (result != Saved)
        throw ECvR3kConfig("Unable to save Battery monitor configuration to non volatile memory");
}

} // namespace server
