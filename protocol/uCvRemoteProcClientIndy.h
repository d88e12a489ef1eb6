#pragma once

#include "protocol/uCvClientConnection.h"
#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uProtocolNamespace.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace protocol {

// The call connection: a TCvClientConnection over TLS-SRP (or a plain
// socket), made anew with a full login at every connect, with the reconnect
// rule and the variant calls on top.
//
// Threads as ICvRemoteProcClient: one call at a time, callers sharing it
// take GetCriticalSection around the whole call, and SetTimeout belongs to
// the thread that makes the calls. SetConnected(false), GetConnected and
// InCall may come from any thread; a disconnect from another thread than the
// creating one only aborts the live connection (a call blocked on it fails,
// the next call finds it closed and reconnects), and the connection object
// is freed only when no call holds it.
class TCvRemoteProcClientIndy final : public ICvRemoteProcClient {
public:
    // Connected and logged in, or raises the failure of the connect (after
    // publishing CvLostConnectionMessage).
    static std::shared_ptr<TCvRemoteProcClientIndy> Create(TCvRemoteProcOptions options);
    ~TCvRemoteProcClientIndy() override;
    TCvRemoteProcClientIndy(const TCvRemoteProcClientIndy &) = delete;
    TCvRemoteProcClientIndy &operator=(const TCvRemoteProcClientIndy &) = delete;

    std::string GetUser() const override { return FOptions.UserName; }
    std::string GetPassword() const override { return FOptions.Password; }
    TKrCriticalSection &GetCriticalSection() override { return FCS; }
    void SetTimeout(std::chrono::milliseconds readTimeout, std::chrono::milliseconds connectTimeout) override;
    bool GetConnected() const override;
    void SetConnected(bool connected) override;
    std::thread::id ThreadID() const override { return FThreadID; }
    bool InCall() const override { return FInCall.load(); }
    std::shared_ptr<ICvRemoteProcClient> GetClone() const override;

    void Call(std::string_view name, const TCvRequestFiller &request = {}, const TCvReplyReader &reply = {}) override;
    void RPCWithParams(std::string_view name, const std::vector<std::string> &params) override;
    TVariant RemoteFunc(std::string_view name, const std::vector<TVariant> &args, TVariant::TType resultType) override;
    std::vector<std::string> RemoteFuncArray(std::string_view name, const std::vector<TVariant> &args) override;
    void RemoteProc(std::string_view name, const std::vector<TVariant> &args) override;

    // For a connection logged in with Notification: hands every pushed
    // notification to the callback until the connection ends, which is
    // raised (ECvReadTimeout after a silence of the read time-out). Connects
    // first when there is no connection. The reading thread is the caller's;
    // SetConnected(false) from another thread ends the read.
    void ReadNotifications(const std::function<void(const TCvNotification &)> &onNotification);

private:
    explicit TCvRemoteProcClientIndy(TCvRemoteProcOptions options);

    using TClientPtr = std::shared_ptr<TCvClientConnection>;

    // A new transport and connection with the whole login; the old one is
    // dropped first. A failure leaves no connection, publishes
    // CvLostConnectionMessage and is raised unchanged.
    void Connect();
    // On the creating thread drops the connection; on any other only aborts it.
    void Disconnect() noexcept;
    TClientPtr Client() const;
    // Marks the connection in a call for the guard's life; raises
    // ECvCallInProgress when it already is.
    class TInCall;
    // A variant call: the call with the arguments written by their types,
    // disconnected on any failure but a call already in progress.
    void VariantCall(std::string_view name, const std::vector<TVariant> &args, const TCvReplyReader &reply);

    // Constant after construction (user upper-cased, time-outs kept apart).
    TCvRemoteProcOptions FOptions;
    const std::thread::id FThreadID;
    // Handed out, never taken here.
    TKrCriticalSection FCS;
    // True from the start of a call to the end of its reply.
    std::atomic<bool> FInCall{false};

    // Guards the fields below: the calling thread replaces the connection,
    // any thread may abort it or change the time-outs.
    mutable std::mutex FLock;
    TClientPtr FClient;
    std::chrono::milliseconds FReadTimeout;
    std::chrono::milliseconds FConnectTimeout;
    // The call in progress, for the text of a call started inside it.
    std::string FCurrentCall;
};

} // namespace protocol
