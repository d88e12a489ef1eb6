#pragma once

#include "KroShare/uKroExceptions.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Failures of the frame layer.
KRO_DECLARE_EXCEPTION(ECvModbSubFrame, Exception);
KRO_DECLARE_EXCEPTION(ECvInvalidModbusFrame, ECvModbSubFrame);
KRO_DECLARE_EXCEPTION(ECvInvalidModbusLRC, ECvModbSubFrame);

// An exception reply of the controller, named by its exception code.
class ECvModbusException : public ECvModbSubFrame {
public:
    explicit ECvModbusException(int code);
    const char *ClassName() const noexcept override { return "ECvModbusException"; }
    int Code() const noexcept { return FCode; }

private:
    int FCode;
};

// An exception reply to a notification, or a notification that came in
// place of the reply awaited.
class ECvModbusNotifyException : public ECvModbusException {
public:
    using ECvModbusException::ECvModbusException;
    const char *ClassName() const noexcept override { return "ECvModbusNotifyException"; }
};

// The Modbus function codes the system speaks.
namespace ModbusFunction {
inline constexpr std::uint8_t ReadHoldingRegisters = 3;
inline constexpr std::uint8_t ReadInputRegisters = 4;
inline constexpr std::uint8_t PresetRegister = 6;
inline constexpr std::uint8_t PresetRegisters = 16;
inline constexpr std::uint8_t CustomRead = 83;
inline constexpr std::uint8_t Notification = 100;
} // namespace ModbusFunction

// The controller's own slave address on its connection; 0 is a broadcast.
inline constexpr std::uint8_t DefaultModbusAddress = 247;

// One Modbus ASCII frame: slave address, function code and data bytes, with
// a read cursor for decoding replies. On the wire it is ":", the bytes and
// their LRC as upper-case hex digit pairs, and CR LF.
class TCvModBSubFrame {
public:
    // Address and function, and the words big-endian as the data.
    void Add(std::uint8_t address, std::uint8_t function, std::span<const std::uint16_t> words);
    void AddDataByte(std::uint8_t value);
    void AddDataWord(std::uint16_t value);
    void Clear();
    void ClearBytesRead() { FBytesRead = 0; }

    std::string GetText() const;
    // Parses received wire text; raises ECvInvalidModbusFrame for text that
    // is no frame or whose LRC is wrong, ECvModbusException (or, for the
    // notification function, ECvModbusNotifyException) for an exception reply.
    void SetText(std::string_view text);

    std::uint8_t ReadDataByte();
    // Big-endian.
    std::uint16_t ReadDataWord();

    // "[Index=<cursor>,Length=<bytes>,Data=(0A,FF)]".
    std::string EncodeDebugString() const;
    static std::uint8_t CalcLRC(std::span<const std::uint8_t> bytes);

    std::uint8_t Address() const { return FAddress; }
    void SetAddress(std::uint8_t address) { FAddress = address; }
    std::uint8_t Func() const { return FFunc; }
    void SetFunc(std::uint8_t function) { FFunc = function; }
    int ByteCount() const { return static_cast<int>(FData.size()); }
    const std::vector<std::uint8_t> &Data() const { return FData; }
    int BytesRead() const { return FBytesRead; }
    const std::string &Description() const { return FDescription; }
    void SetDescription(std::string description) { FDescription = std::move(description); }

private:
    std::uint8_t FFunc = 0;
    std::vector<std::uint8_t> FData;
    std::uint8_t FAddress = 0;
    int FBytesRead = 0;
    std::string FDescription;
};

} // namespace server
