/*
 * Gives the link tests a simulated controller, a live connection to it and a ready-made register
 * read. Connect starts the simulator, describes the way to it in a settings record, lets
 * NewModBConnection choose the transport from that record, and then opens and activates the
 * connection. A test runs its requests on FConnection and can afterwards look at what the
 * simulator received. Both members are empty until Connect has been called.
 */
#pragma once

#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "platform/uSerialPort.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uModBTransports.h"
#include "testing/uR3300Simulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace model;
using namespace server;

// The wire text of a frame from slave 247.
inline std::string FrameText(std::uint8_t function, const std::vector<std::uint8_t> &data)
{
    TCvModBSubFrame frame;
    // The data is added byte by byte, as Add takes 16-bit words and could not give an odd length.
    frame.Add(247, function, {});
    for (std::uint8_t byte : data)
        frame.AddDataByte(byte);
    return frame.GetText();
}

// Reads holding registers through the shared frame pattern.
class TReadHolding : public TCvModBSequence {
public:
    // The size of Values is the only record of `count`: DoExecute passes the vector on, and its
    // length tells how many registers to read.
    TReadHolding(TCvModBConnection &connection, std::uint16_t start, int count, bool alarm = false)
        : TCvModBSequence(connection, 247, "TReadHolding"), Values(static_cast<std::size_t>(count)), FStart(start),
          FAlarm(alarm)
    {
    }

    // An alarm read goes ahead of the requests already waiting.
    bool InsertTopOfQueue() const override { return FAlarm; }

    std::vector<std::uint16_t> Values;

protected:
    void DoExecute() override { TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), Values, FStart, 247); }

private:
    std::uint16_t FStart;
    bool FAlarm;
};

// A simulated R3300 and a connection to it through the transport its
// settings record chooses, open and active as the pool leaves it.
class ModbusLink : public ::testing::Test {
protected:
    ModbusLink() { RegisterModBTransports(); }
    ~ModbusLink() override
    {
        // The connection goes first, while its transport is still registered and the simulator
        // still exists; the simulator is a member and is destroyed only after this body.
        FConnection.reset();
        UnRegisterModBTransports();
    }

    void Connect(TR3300SimulatorOptions options = {}, int timeOut = 1000)
    {
        // Started before the record is filled, because the record needs the device or port the
        // simulator came up on.
        FSimulator = std::make_unique<TR3300Simulator>(options);
        std::unique_ptr<TConnectionInfo> info;
        if (options.Transport == TR3300SimulatorTransport::Serial) {
            // The record names a serial port by number only, so the number is tied to the
            // simulator's device before the connection opens.
            platform::MapSerialPort(SerialPortNumber, FSimulator->SerialDevice());
            auto port = TConnectionInfoComPort::Create();
            port->SetPort(SerialPortNumber);
            port->SetBaudRate(250000);
            port->SetParity(3);
            port->SetStopBits(1);
            port->SetTimeOut(timeOut);
            port->EndUpdate();
            info = std::move(port);
        } else {
            auto socket = TConnectionInfoSocket::Create();
            socket->SetHost(options.Address);
            socket->SetPort(FSimulator->Port());
            socket->SetTimeOut(timeOut);
            socket->EndUpdate();
            info = std::move(socket);
        }
        FConnection = TCvModBConnection::NewModBConnection(*info, FSettings);
        FConnection->SetR3300ID(42);
        FConnection->Open();
        FConnection->SetActive(true);
    }

    // The frames of the given function the simulator received.
    std::vector<TR3300Request> Received(int function)
    {
        std::vector<TR3300Request> frames;
        for (const TR3300Request &request : FSimulator->Requests())
            if (request.Function == function)
                frames.push_back(request);
        return frames;
    }

    static constexpr int SerialPortNumber = 57;

    // Declared before FConnection and so destroyed after it.
    TModBLinkSettings FSettings{.Retries = 2};

    std::unique_ptr<TR3300Simulator> FSimulator;
    std::unique_ptr<TCvModBConnection> FConnection;
};
