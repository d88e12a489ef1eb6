#include "server/controllers/r3300/uModBSynapseConnection.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "platform/uCallStack.h"
#include "server/controllers/r3300/uR3300Utils.h"
#include "server/settings/uModBLinkParameters.h"

#include <algorithm>
#include <thread>

namespace server {

namespace {

constexpr auto ConnectLimit = std::chrono::milliseconds(2000);
constexpr auto ErrorPause = std::chrono::milliseconds(200);

// Said once per process: a controller's certificate is taken as it comes.
void WarnOfUncheckedCertificates()
{
    if (UncheckedControllerCertificatesWarned())
        return;
    static std::once_flag warned;
    std::call_once(warned, [] {
        KroLog("TLS certificates of R3300 controllers are not checked (TLS_VALIDATE_CONTROLLER_CERTIFICATE is off)",
               kltError);
    });
}

} // namespace

TModBSynapseConnection::TModBSynapseConnection(TModBLinkSettings settings) : TCvModBConnection(std::move(settings))
{
}

TModBSynapseConnection::~TModBSynapseConnection()
{
    Shutdown();
}

TItemClass TModBSynapseConnection::CommTypeClass()
{
    return &TConnectionInfoSocket::StaticClass();
}

void TModBSynapseConnection::AssignParams(const TConnectionInfo &info)
{
    const auto &socket = dynamic_cast<const TConnectionInfoSocket &>(info);
    FIPAddress = socket.GetHost();
    FPort = socket.GetPort();
    FReadTimeout = std::max(socket.GetTimeOut(), 3000);
}

bool TModBSynapseConnection::GetConnected()
{
    std::lock_guard guard(FSocketLock);
    return FSocket && FSocket->Handle() != -1;
}

std::string TModBSynapseConnection::Head(const char *where) const
{
    return std::string("TModBSynapseConnection") + where + " Con=" + std::to_string(ConnectionInfoID());
}

void TModBSynapseConnection::RecordSocketError(const platform::ESocketError &e)
{
    SetConnectionError(e.Code(), e.what());
}

void TModBSynapseConnection::DoOpen()
{
    {
        std::lock_guard guard(FSocketLock);
        if (FSocket && FSocket->Handle() == -1)
            FSocket.reset();
        if (!FSocket)
            FSocket = std::make_unique<platform::TBlockingSocket>();
    }
    FSplitter.Clear();
    try {
        FSocket->SetTimeout(std::chrono::milliseconds(FReadTimeout));
        FSocket->Purge();
        FSocket->Connect(FIPAddress, FPort, ConnectLimit);
        FSocket->SetNoDelay(Settings().Nagle);
        if (UsesTls()) {
            if (!Settings().ValidateCertificates)
                WarnOfUncheckedCertificates();
            FSocket->StartTls({Settings().ValidateCertificates, Settings().CAFile});
        }
        SetConnectionError(0, "");
    } catch (const std::exception &e) {
        {
            std::lock_guard guard(FSocketLock);
            if (FSocket)
                SetConnectionError(FSocket->LastError(), FSocket->LastErrorText());
            FSocket.reset();
        }
        ++FModBusErrors;
        Log(R3300ID(), std::string("TModBSynapseConnection.DoOpen Exception: ") + e.what(), ltNormal);
        throw EModBSynapseConnection(e.what());
    }
}

void TModBSynapseConnection::DoClose()
{
    std::lock_guard guard(FSocketLock);
    FSocket.reset();
    FSplitter.Clear();
}

void TModBSynapseConnection::ForceClose()
{
    std::lock_guard guard(FSocketLock);
    FSocket = std::make_unique<platform::TBlockingSocket>();
}

void TModBSynapseConnection::AbortExchange()
{
    std::lock_guard guard(FSocketLock);
    if (FSocket)
        FSocket->Abort();
}

platform::TBlockingSocket &TModBSynapseConnection::Socket(const char *where)
{
    if (!FSocket)
        throw EModBSynapseConnection("R3300ID=" + std::to_string(R3300ID()) + ", TModBSynapseConnection." + where +
                                     " method FSocket is not assigned.");
    return *FSocket;
}

void TModBSynapseConnection::Write(TCvModBSubFrame &frame)
{
    TestThread();
    platform::TBlockingSocket &socket = Socket("Write");
    FFunc = frame.Func();
    FTransmittedFrame = frame.GetText();
    try {
        socket.SendString(FTransmittedFrame);
    } catch (const platform::ESocketError &e) {
        RecordSocketError(e);
        Log(R3300ID(), Head("Write") + " Exception:" + e.what(), ltException);
        Close();
        std::this_thread::sleep_for(ErrorPause);
        throw EModBSynapseConnection(e.what());
    }
}

void TModBSynapseConnection::ClearBuffer()
{
    TestThread();
    platform::TBlockingSocket &socket = Socket("ClearBuffer");
    FSplitter.Clear();
    try {
        socket.Purge();
    } catch (const platform::ESocketError &e) {
        RecordSocketError(e);
        Close();
        std::this_thread::sleep_for(ErrorPause);
        throw EModBSynapseConnection(e.what());
    }
}

std::string TModBSynapseConnection::ReadMessage()
{
    platform::TBlockingSocket &socket = Socket("ReadMessage");
    std::string message;
    for (;;) {
        switch (FSplitter.Next(message)) {
        case TModBFrameSplitter::TResult::Frame:
            return message;
        case TModBFrameSplitter::TResult::TooLong:
            throw EModBSynapseConnection(TModBFrameSplitter::TooLongText);
        case TModBFrameSplitter::TResult::Incomplete:
            FSplitter.Append(socket.Receive());
            break;
        }
    }
}

void TModBSynapseConnection::Read(TCvModBSubFrame &frame)
{
    TCvModBConnection::Read(frame);
    std::string message;
    try {
        message = ReadMessage();
        if (!FSplitter.Garbage().empty())
            Log(R3300ID(), Head(".Read") + " Unexpected data received with ReadMessage method=" + FSplitter.Garbage(),
                ltDebug);
        if (message.empty())
            throw ECvInvalidModbusPacket("");
        frame.SetText(message);
        if (frame.Func() != FFunc) {
            if (frame.Func() == ModbusFunction::Notification) {
                Log(R3300ID(), Head(".Read") + " Received notification during connection.", ltVerbose);
                ProcessNotificationMsg(message);
                throw ECvModbusNotifyException(0);
            }
            Log(R3300ID(), Head(".Read") + " Unexpected frame: " + message + ". Expected:" + frame.Description(),
                ltDebug);
            throw ECvModbusUnexpectedFrame("");
        }
        SetLastConnSuccess(Now());
    } catch (const ECvModbSubFrame &e) {
        LogFrameError(e, message);
        throw;
    } catch (const ECvModbusUnexpectedFrame &e) {
        LogFrameError(e, message);
        throw;
    } catch (const platform::ESocketError &e) {
        if (e.Code() == platform::SocketError::TimedOut)
            throw ECVReadTimeout("");
        RecordSocketError(e);
        Log(R3300ID(),
            Head(".Read") + ", (t/o=" + std::to_string(FReadTimeout) + ") received=" + FSplitter.Garbage() + " " +
                std::to_string(e.Code()) + "-" + e.what() + " ==> CALL STACK : " + platform::CallStackText(),
            ltException);
        Close();
        std::this_thread::sleep_for(ErrorPause);
        throw ECVConnectionError(e.what());
    }
}

void TModBSynapseConnection::LogFrameError(const Exception &e, const std::string &message)
{
    Log(R3300ID(), Head(".Read") + " " + e.Message() + ", received=" + message + " " +
                       std::to_string(LastConnectionError()) + "-" + LastConnectionMsg(),
        ltDebug);
}

// Published twice: as the frame text for the clients, and as the
// controller's key for the server's own listener.
void TModBSynapseConnection::ProcessNotificationMsg(const std::string &text)
{
    try {
        if (!FSocket)
            return;
        TCVLocalMessage::SendMessage("MLEVENT_R3300NOTIFIED", text);
        TCVLocalMessage::SendMessage("IMLEVENT_R3300NOTIFIED", std::to_string(R3300ID()));
        FSocket->SendString(R3300Utils::R3300NotifyAck());
    } catch (const std::exception &e) {
        Log(R3300ID(), Head("") + "ProcessNotificationMsg " + e.what(), ltError);
        ++FModBusErrors;
    }
}

} // namespace server
