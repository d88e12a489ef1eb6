#pragma once

#include "platform/uBlockingSocket.h"
#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/controllers/r3300/uModBFrameSplitter.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace server {

KRO_DECLARE_EXCEPTION(EModBSynapseConnection, Exception);

// The TCP transport to an R3300, with TLS on the encrypted port range. A
// notification that the controller sends while a reply is awaited is
// published and acknowledged, and the request is sent again.
//
// Threads: as TCvModBConnection. The socket's use belongs to the holder of
// FCsSubFrame; GetConnected and AbortExchange come from any thread and see
// the socket under FSocketLock.
class TModBSynapseConnection : public TCvModBConnection {
public:
    explicit TModBSynapseConnection(TModBLinkSettings settings);
    ~TModBSynapseConnection() override;

    static TItemClass CommTypeClass();

    bool GetConnected() override;
    void AssignParams(const TConnectionInfo &info) override;
    // Not while a frame exchange runs, which would lose its socket;
    // AbortExchange cuts one short.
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

    // Set by AssignParams before the connection is shared.
    std::string FIPAddress;
    int FPort = 0;
    int FReadTimeout = 3000;

    std::mutex FSocketLock;
    // Replaced under FSocketLock and TCvModBConnection::FCsSubFrame; used
    // under the latter.
    std::unique_ptr<platform::TBlockingSocket> FSocket;

    TModBFrameSplitter FSplitter; // guarded by TCvModBConnection::FCsSubFrame
    std::string FTransmittedFrame; // guarded by TCvModBConnection::FCsSubFrame
    std::uint8_t FFunc = 0; // guarded by TCvModBConnection::FCsSubFrame
};

} // namespace server
