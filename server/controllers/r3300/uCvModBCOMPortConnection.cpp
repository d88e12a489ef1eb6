#include "server/controllers/r3300/uCvModBCOMPortConnection.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "server/controllers/r3300/uR3300Utils.h"

#include <thread>

namespace server {

namespace {

// The settings' codes, 0 to 4 and 0 to 2.
constexpr platform::TSerialParity Parities[] = {platform::TSerialParity::None, platform::TSerialParity::Odd,
                                                platform::TSerialParity::Even, platform::TSerialParity::Mark,
                                                platform::TSerialParity::Space};
constexpr platform::TSerialStopBits StopBits[] = {platform::TSerialStopBits::One,
                                                  platform::TSerialStopBits::OneAndHalf,
                                                  platform::TSerialStopBits::Two};

} // namespace

TCvModBCOMPortConnection::~TCvModBCOMPortConnection()
{
    Shutdown();
}

TItemClass TCvModBCOMPortConnection::CommTypeClass()
{
    return &TConnectionInfoComPort::StaticClass();
}

platform::TSerialParity TCvModBCOMPortConnection::ParityOfRecord(int parity)
{
    if (parity < 1 || parity > 5)
        throw platform::ESerialPortError(EINVAL, "invalid parity");
    return Parities[parity - 1];
}

platform::TSerialStopBits TCvModBCOMPortConnection::StopBitsOfRecord(int stopBits)
{
    if (stopBits < 1 || stopBits > 3)
        throw platform::ESerialPortError(EINVAL, "invalid stop bits");
    return StopBits[stopBits - 1];
}

void TCvModBCOMPortConnection::AssignParams(const TConnectionInfo &info)
{
    const auto &port = dynamic_cast<const TConnectionInfoComPort &>(info);
    FTimeOut = port.GetTimeOut();
    FPortNumber = port.GetPort();
    FBaudRate = port.GetBaudRate();
    FParity = port.GetParity() - 1;
    FStopBits = port.GetStopBits() - 1;
}

std::chrono::milliseconds TCvModBCOMPortConnection::ReadTimeout() const
{
    // A full read block may trickle in at the longest pause between bytes.
    return std::chrono::milliseconds(FTimeOut) + std::chrono::milliseconds(100) * static_cast<int>(ReadBlockSize);
}

std::string TCvModBCOMPortConnection::Head(const char *where) const
{
    return std::string("TCvModBCOMPortConnection") + where + " Con=" + std::to_string(ConnectionInfoID()) + " ";
}

void TCvModBCOMPortConnection::RaiseComPortException(const std::string &text)
{
    throw EModBComPortConnection(text + Com());
}

void TCvModBCOMPortConnection::DoOpen()
{
    if (FPort.IsOpen())
        return;
    try {
        FPort.Open(platform::SerialPortDevice(FPortNumber));
    } catch (const platform::ESerialPortError &) {
        FPort.Close();
        RaiseComPortException("Cannot open port");
    }
    try {
        FPort.Configure(FBaudRate, ParityOfRecord(FParity + 1), StopBitsOfRecord(FStopBits + 1));
    } catch (const platform::ESerialPortError &e) {
        FPort.Close();
        RaiseComPortException("Error " + std::to_string(e.Code()) + " Cannot configure port settings for");
    }
    SetTimeout(FTimeOut);
    FSplitter.Clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void TCvModBCOMPortConnection::DoClose()
{
    FPort.Close();
}

void TCvModBCOMPortConnection::SetTimeout(int milliseconds)
{
    FPort.SetTimeout(std::chrono::milliseconds(std::max(milliseconds, 0)));
}

// A write that fails closes the port, so the next exchange opens it anew.
void TCvModBCOMPortConnection::Write(TCvModBSubFrame &frame)
{
    FFunc = frame.Func();
    FTransmittedFrame = frame.GetText();
    try {
        FPort.Write(FTransmittedFrame);
    } catch (const platform::ESerialPortError &e) {
        ++FModBusErrors;
        Close();
        RaiseComPortException("Write error " + std::to_string(e.Code()) + ":" + e.what());
    }
}

std::string TCvModBCOMPortConnection::BlockingRead()
{
    try {
        return FPort.Read(ReadBlockSize);
    } catch (const platform::ESerialPortError &e) {
        RaiseComPortException("Read error " + std::to_string(e.Code()) + ":" + e.what());
    }
}

std::string TCvModBCOMPortConnection::StripOutModbusMessage()
{
    std::string message;
    if (FSplitter.Next(message) == TModBFrameSplitter::TResult::TooLong)
        RaiseComPortException(TModBFrameSplitter::TooLongText);
    return message;
}

std::string TCvModBCOMPortConnection::ReadModbusMessage()
{
    if (!FSplitter.Empty())
        if (std::string message = StripOutModbusMessage(); !message.empty())
            return message;
    FSplitter.Append(BlockingRead());
    return StripOutModbusMessage();
}

void TCvModBCOMPortConnection::Read(TCvModBSubFrame &frame)
{
    TCvModBConnection::Read(frame);
    std::string message;
    try {
        message = ReadModbusMessage();
        if (message.empty())
            throw ECvInvalidModbusPacket("");
        frame.SetText(message);
        if (frame.Func() != FFunc) {
            if (frame.Func() == ModbusFunction::Notification) {
                Log(R3300ID(), Head(".Read") + "Received notification during connection.", ltVerbose);
                throw ECvModbusNotifyException(0);
            }
            Log(R3300ID(), Head(".Read") + "Unexpected frame: " + message, ltDebug);
            throw ECvModbusUnexpectedFrame("");
        }
        SetLastConnSuccess(Now());
    } catch (const ECvInvalidModbusPacket &) {
        throw;
    } catch (const ECvInvalidModbusFrame &e) {
        Log(R3300ID(), Head(".Read") + e.Message() + ", received=" + message, ltDebug);
        throw;
    } catch (const std::exception &e) {
        Log(R3300ID(), Head(".Read") + e.what(), ltError);
        ++FModBusErrors;
        throw ECVConnectionError(e.what());
    }
}

void TCvModBCOMPortConnection::ClearBuffer()
{
    std::string message;
    try {
        SetTimeout(0);
        try {
            message = ReadModbusMessage();
        } catch (...) {
            SetTimeout(FTimeOut);
            throw;
        }
        SetTimeout(FTimeOut);
        if (message.empty())
            return;
        TCvModBSubFrame frame;
        frame.SetText(message);
        if (frame.Func() != ModbusFunction::Notification) {
            Log(R3300ID(), Head(".ClearBuffer") + "Unexpected data: " + message, ltVerbose);
            ++FModBusErrors;
            return;
        }
        Log(R3300ID(), Head(".ClearBuffer") + "Received notification during connection.", ltVerbose);
        try {
            TCVLocalMessage::SendMessage("MLEVENT_R3300NOTIFIED", message);
            TCVLocalMessage::SendMessage("IMLEVENT_R3300NOTIFIED", std::to_string(R3300ID()));
            FPort.Write(R3300Utils::R3300NotifyAck());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } catch (const std::exception &e) {
            Log(R3300ID(), Head(".ClearBuffer") + e.what(), ltError);
            ++FModBusErrors;
        }
    } catch (const std::exception &e) {
        Log(R3300ID(), Head(".ClearBuffer") + "Unable to process buffer, " + e.what() + " data=" + message,
            ltVerbose);
        ++FModBusErrors;
    }
}

} // namespace server
