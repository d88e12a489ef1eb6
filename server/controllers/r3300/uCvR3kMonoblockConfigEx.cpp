/*
 * Asks for one monoblock's configuration with a custom message and decodes the reply bytes by
 * fixed offsets. The device's capability decides whether anything is sent and which of two reply
 * forms is expected. Both forms share DecodeCommonFields, and only the extended one supplies
 * post-temperature limits. The results stay in the members until the next reply is decoded.
 */
#include "server/controllers/r3300/uCvR3kMonoblockConfigEx.h"

#include "model/inputs/uMeasurementBasics.h"
#include "model/rules/uR3300MeasCodeConv.h"

#include <array>

namespace server {

namespace {

// The custom request: type 0, two bytes of argument, the monoblock number.
constexpr std::uint8_t ReadMbConfigType = 0x00;
// Combined with the type, this makes a first request word of 0x0200.
constexpr std::uint8_t ReadMbConfigLength = 0x02;

// The reply, in its short and extended forms; 16-bit fields low byte first.
constexpr int ReplySize = 26;
constexpr int ExReplySize = 31;
constexpr std::size_t R3300Offset = 3;
constexpr std::size_t ChanOffset = 4;
constexpr std::size_t IdOffset = 5;
constexpr std::size_t BankOffset = 6;
constexpr std::size_t SwVersionOffset = 8;
constexpr std::size_t VoltageChgDisLimOffset = 13;
constexpr std::size_t VoltageFloatLimOffset = 14;
constexpr std::size_t BaselineImpedanceOffset = 15;
constexpr std::size_t ImpedanceLimOffset = 17;
constexpr std::size_t AverageImpedanceOffset = 18;
constexpr std::size_t PostTempMaxOffset = 21;
constexpr std::size_t PostTempMinOffset = 22;

constexpr std::uint8_t PostTempNotSet = 255;

// Needs offset + 1 to lie within the reply. Bytes 0x34 and 0x12 give 0x1234.
std::uint16_t Word(const std::vector<std::uint8_t> &reply, std::size_t offset)
{
    return static_cast<std::uint16_t>(reply[offset] | reply[offset + 1] << 8);
}

// The value 255 marks a limit that is not set and must be caught before scaling, which would turn
// it into an ordinary temperature.
float PostTempLimit(std::uint8_t value)
{
    return value == PostTempNotSet ? static_cast<float>(NoMeasurementValue)
                                   : static_cast<float>(ScaleMeasurement(ScalePostTempOffset, value));
}

} // namespace

TCvR3kMBConfigEx::TCvR3kMBConfigEx(TCvModBConnection &connection, std::uint8_t modbusAddress)
    : TCvModBSequence(connection, modbusAddress, "TCvR3kMBConfigEx")
{
}

void TCvR3kMBConfigEx::DoExecute()
{
    if (ReadOrWrite() == mbWrite)
        return;
    const TDeviceCapability &capability = Connection().Capability(ModbusAddress());
    // Comes before the range check, so on such a controller a bad monoblock number raises nothing.
    if (!capability.BBusII())
        return;
    if (FMBNum < 1 || FMBNum > MaxMonoblock)
        throw ECvModbSequence("Monoblock number outside range. Value=" + std::to_string(FMBNum));
    // Each word travels low byte first: type, length, then the number.
    std::array<std::uint16_t, 2> request{static_cast<std::uint16_t>(ReadMbConfigLength << 8 | ReadMbConfigType),
                                         static_cast<std::uint16_t>(FMBNum)};
    std::vector<std::uint8_t> reply;
    // The size passed must match the form this controller sends, as must the function that decodes
    // it.
    if (capability.HasExtendedMBCfgStructure()) {
        TCvModBHelper::ReadCustomMsg(SubFrame(), &Connection(), ExReplySize, reply, request, ModbusAddress());
        ProcessExReply(reply);
    } else {
        TCvModBHelper::ReadCustomMsg(SubFrame(), &Connection(), ReplySize, reply, request, ModbusAddress());
        ProcessReply(reply);
    }
}

void TCvR3kMBConfigEx::ProcessReply(const std::vector<std::uint8_t> &reply)
{
    FRawInfo = reply;
    // Just one raw reply is kept, so whichever vector is not empty tells which form came last.
    FRawInfoEx.clear();
    DecodeCommonFields(reply);
    // Set explicitly, so that limits from an earlier extended reply do not remain.
    FPostTempMax = static_cast<float>(NoMeasurementValue);
    FPostTempMin = static_cast<float>(NoMeasurementValue);
}

void TCvR3kMBConfigEx::ProcessExReply(const std::vector<std::uint8_t> &reply)
{
    FRawInfoEx = reply;
    FRawInfo.clear();
    DecodeCommonFields(reply);
    // These offsets would also fit in the 26 bytes of the short form, but they are read as limits
    // only here.
    FPostTempMax = PostTempLimit(reply[PostTempMaxOffset]);
    FPostTempMin = PostTempLimit(reply[PostTempMinOffset]);
}

// The reply must reach at least byte 19, the high byte of the average impedance.
void TCvR3kMBConfigEx::DecodeCommonFields(const std::vector<std::uint8_t> &reply)
{
    FZBase = static_cast<float>(R3300ValueToMeasCode(MT_Impedance, Word(reply, BaselineImpedanceOffset)));
    FZavg = static_cast<float>(R3300ValueToMeasCode(MT_Impedance, Word(reply, AverageImpedanceOffset)));
    // This and the other single bytes are stored as received, with no conversion.
    FVChgDisLim = reply[VoltageChgDisLimOffset];
    FVFloatLim = reply[VoltageFloatLimOffset];
    FZLimit = reply[ImpedanceLimOffset];
    FR3300Addr = reply[R3300Offset];
    FChan = reply[ChanOffset];
    FID = reply[IdOffset];
    FBank = reply[BankOffset];
    FSwVersion = reply[SwVersionOffset];
}

} // namespace server
