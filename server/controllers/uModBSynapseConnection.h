#pragma once

#include "platform/uBlockingSocket.h"
#include "server/controllers/uCvModBConnection.h"
#include "server/controllers/uModBFrameSplitter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

KRO_DECLARE_EXCEPTION(EModBSynapseConnection, Exception);

// The TCP transport to an R3300, with TLS on the encrypted port range. A
// notification that the controller sends while a reply is awaited is
// published and acknowledged, and the request is sent again.
class TModBSynapseConnection : public TCvModBConnection {
public:
    explicit TModBSynapseConnection(TModBLinkSettings settings);
    ~TModBSynapseConnection() override;

    static TItemClass CommTypeClass();

    bool GetConnected() override;
    void AssignParams(const TConnectionInfo &info) override;
    void ForceClose() override;

    bool UsesTls() const { return Settings().EncryptionEnabled && FPort >= Settings().EncryptionStartPort; }
    int ReadTimeoutMs() const { return FReadTimeout; }

protected:
    void DoOpen() override;
    void DoClose() override;
    void Write(TCvModBSubFrame &frame) override;
    void Read(TCvModBSubFrame &frame) override;
    void ClearBuffer() override;
    std::chrono::milliseconds ReadTimeout() const override { return std::chrono::milliseconds(FReadTimeout); }
    void AbortExchange() override;

private:
    // One message from ":" through CR LF; what came before the ":" stays in
    // FSplitter.Garbage().
    std::string ReadMessage();
    void ProcessNotificationMsg(const std::string &text);
    platform::TBlockingSocket &Socket(const char *where);
    void RecordSocketError(const platform::ESocketError &e);
    std::string Head(const char *where) const;
    void LogFrameError(const Exception &e, const std::string &message);

    // Replaced only under FSocketLock, which AbortExchange takes too.
    std::mutex FSocketLock;
    std::unique_ptr<platform::TBlockingSocket> FSocket;
    TModBFrameSplitter FSplitter;
    std::string FTransmittedFrame;
    std::uint8_t FFunc = 0;
    std::string FIPAddress;
    int FPort = 0;
    int FReadTimeout = 3000;
};
