#pragma once

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvCoalescingTransport.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"
#include "protocol/uCvTransport.h"
#include "protocol/uIndyCompression.h"
#include "protocol/uProtocolNamespace.h"
#include "protocol/uTCPMessageQueue.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace protocol {

// The server refused the login; the message is its refusal text as it came
// (empty for a wrong password).
KRO_DECLARE_EXCEPTION(ECvLoginRefused, Exception);
// A call name the call table does not list: the client cannot know what to
// send and read for it.
KRO_DECLARE_EXCEPTION(ECvUnknownCall, Exception);

struct TCvLoginOptions {
    // Sent in upper case.
    std::string UserName;
    // The stored password hash (GetPasswordHash of the upper-case name and
    // the password).
    std::string PasswordHash;
    bool Notification = false;
    // "#VERIFY", as the legacy libraries log in, in place of "#VERIFY:DOMAIN".
    bool Legacy = false;
    // Whether this user belongs to the server's domain and security group;
    // asked only when the server's domain check is on. Unset: "no".
    std::function<bool(const std::string &domain, const std::string &group)> DomainCheck;
};

// The client's end of one connection to the call server, over any connected
// transport: the login exchange, then calls (a call connection) or pushed
// notifications (a notification connection). What the client writes is
// gathered until it reads or a call is sent: a call's name and request leave
// in one write of the transport.
//
// One thread makes the calls or reads the notifications; Abort may come
// from any other thread and makes the call or read in progress fail.
class TCvClientConnection {
public:
    explicit TCvClientConnection(std::unique_ptr<TCvTransport> transport, std::size_t maxPacket = CvDefaultMaxPacket);

    // Runs the login exchange. A refusal closes the connection and raises
    // ECvLoginRefused; a connection the server ends raises ECvNetworkError.
    void Login(const TCvLoginOptions &options);

    // Sends the call name, then a request packet filled by `request` when
    // the call takes one, both in one write, then reads the reply packet when the call answers
    // and hands it to `reply`. A failure of `request` ends the connection,
    // since the server still waits for the packet. An error reply raises ERPCServerException with
    // the server's text; a read time-out closes the connection and raises
    // ECvReadTimeout unless the time-out hook asks to wait again.
    void Call(std::string_view name, const std::function<void(TCvParamWIndyCompression &)> &request = {},
              const std::function<void(TCvParamRIndyCompression &)> &reply = {});
    // Call in two halves, so that a caller can tell a call that never left
    // (Send raises ECvNetworkError: the server has seen nothing it would
    // answer, and the call may be sent again on a new connection) from one
    // whose reply failed (Receive raises: the server may have run it). Send
    // raises ECvConnectionClosed without writing when the transport finds
    // the peer gone.
    void Send(std::string_view name, const std::function<void(TCvParamWIndyCompression &)> &request = {});
    // Reads the reply of the call just sent, when the call answers.
    void Receive(std::string_view name, const std::function<void(TCvParamRIndyCompression &)> &reply = {});

    // Reads notification frames and hands each to the callback until the
    // connection ends, which is raised (ECvConnectionClosed after Abort).
    void ReadNotifications(const std::function<void(const TCvNotification &)> &onNotification);

    // Zero waits for ever. The hook decides whether a reply that is late
    // is waited for again (the client program asks its user).
    void SetReadTimeout(std::chrono::milliseconds timeout) { FTransport->SetReadTimeout(timeout); }
    void SetReadTimeoutHook(TCvReadTimeoutHook hook) { FIndyCompression.SetReadTimeoutHook(std::move(hook)); }

    // Any thread: ends the connection; the operation in progress fails.
    void Abort() noexcept { FTransport->Close(); }

    // The transport under the gathering: between calls nothing is left
    // gathered, so what is written here keeps its place in the stream.
    TCvTransport &Transport() const { return *FTransport; }

private:
    // Constant after construction.
    const std::unique_ptr<TCvTransport> FTransport;
    // The calling thread's; writes to FTransport through FGathering.
    TCvCoalescingTransport FGathering;
    TIndyCompression FIndyCompression;
};

} // namespace protocol
