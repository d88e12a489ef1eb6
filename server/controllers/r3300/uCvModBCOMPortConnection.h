#pragma once

#include "platform/uSerialPort.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uModBFrameSplitter.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

KRO_DECLARE_EXCEPTION(EModBComPortConnection, Exception);

// The serial transport to an R3300. COM<n> of the settings is the device
// that platform::SerialPortDevice names. A notification found while the
// line is cleared before a request is published and acknowledged; one that
// comes in place of a reply ends the exchange.
//
// Threads: as TCvModBConnection. The port and what was read from it belong
// to the holder of FCsSubFrame; GetConnected comes from any thread.
class TCvModBCOMPortConnection : public TCvModBConnection {
public:
    // The most bytes one read takes from the port.
    static constexpr std::size_t ReadBlockSize = 500;

    explicit TCvModBCOMPortConnection(TModBLinkSettings settings) : TCvModBConnection(std::move(settings)) {}
    ~TCvModBCOMPortConnection() override;

    static TItemClass CommTypeClass();

    // The port settings of a record's Parity (1 none … 5 space) and StopBits
    // (1 one, 2 one and a half, 3 two) codes; other codes raise.
    static platform::TSerialParity ParityOfRecord(int parity);
    static platform::TSerialStopBits StopBitsOfRecord(int stopBits);

    bool GetConnected() override { return FPort.IsOpen(); }
    void AssignParams(const TConnectionInfo &info) override;

protected:
    void DoOpen() override;
    void DoClose() override;
    void Write(TCvModBSubFrame &frame) override;
    void Read(TCvModBSubFrame &frame) override;
    void ClearBuffer() override;
    std::chrono::milliseconds ReadTimeout() const override;

private:
    void SetTimeout(int milliseconds);
    std::string BlockingRead();
    // The first complete message; empty when there is none yet.
    std::string ReadModbusMessage();
    // Takes the first complete message out of FSplitter; empty when there is none.
    std::string StripOutModbusMessage();
    [[noreturn]] void RaiseComPortException(const std::string &text);
    std::string Com() const { return " COM" + std::to_string(FPortNumber); }
    std::string Head(const char *where) const;

    // Set by AssignParams before the connection is shared.
    int FPortNumber = 0;
    int FParity = 0;
    int FBaudRate = 9600;
    int FStopBits = 0;
    int FTimeOut = 3000;

    platform::TSerialPort FPort; // guarded by TCvModBConnection::FCsSubFrame, but IsOpen
    std::string FTransmittedFrame; // guarded by TCvModBConnection::FCsSubFrame
    std::uint8_t FFunc = 0; // guarded by TCvModBConnection::FCsSubFrame
    TModBFrameSplitter FSplitter; // guarded by TCvModBConnection::FCsSubFrame
};

} // namespace server
