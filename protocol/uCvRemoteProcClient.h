#pragma once

#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroVariant.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"
#include "protocol/uIndyCompression.h"
#include "protocol/uProtocolNamespace.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace protocol {

// A call's name could not be sent even after one reconnect with a full
// login: "Original Error:" + the class name of the last failure + " " + its
// message.
KRO_DECLARE_EXCEPTION(ERPCConnectFailure, Exception);
// A call was started on a connection that is still inside another call (a
// nested event loop of the time-out prompt, or a second thread without the
// connection's lock): writing it would interleave the two calls' frames.
KRO_DECLARE_EXCEPTION(ECvCallInProgress, Exception);

// Published on the local message bus, with empty data, whenever a call
// connection cannot be made: the client shell treats it as a lost
// connection. It may go out on any thread.
inline constexpr std::string_view CvLostConnectionMessage = "{046CE556-D753-49EC-9457-FF531B879576}";

// Fills a call's request packet; called again when the call is resent, so it
// must add the same values each time.
using TCvRequestFiller = std::function<void(TCvParamWIndyCompression &)>;
// Reads a call's reply packet.
using TCvReplyReader = std::function<void(TCvParamRIndyCompression &)>;

// Where and as whom a connection logs in. A clone is made from the same
// options.
struct TCvRemoteProcOptions {
    // Sent in upper case; the SRP user name and the password hash are built
    // from the upper-cased name.
    std::string UserName;
    // Never sent; only its hash is used.
    std::string Password;
    // The operator's domain and groups, matched without regard to case
    // against what the server's domain check requires.
    std::string DomainName;
    std::vector<std::string> DomainGroups;
    std::string Host = "localhost";
    int Port = 14000;
    // TLS-SRP; false runs the login on a plain socket, which the server
    // refuses by design.
    bool Secure = true;
    std::chrono::milliseconds ReadTimeout{80000};
    std::chrono::milliseconds ConnectTimeout{5000};
    // The server pushes notifications on this connection instead of
    // answering calls.
    bool Notification = false;
    // The older "#VERIFY" exchange of the legacy libraries and the
    // maintenance console, in place of "#VERIFY:DOMAIN".
    bool Legacy = false;
    // Asked when a reply is late: true waits again. Unset gives up at once
    // (the connection is closed and the time-out raised).
    TCvReadTimeoutHook ReadTimeoutHook;
};

// One logged-in connection to the call server, over which named calls
// travel one at a time; it lives as long as a reference to it. A failed
// connect (at creation or on reconnect) publishes CvLostConnectionMessage.
//
// One call at a time: callers that share a connection across threads take
// its critical section around the whole call; the connection never takes it
// itself. A call started while another is still on the connection raises
// ECvCallInProgress without writing. SetConnected(false) may come from any
// thread: from another than the creating one it only shuts the socket, so a
// call blocked in it fails.
class ICvRemoteProcClient {
public:
    virtual ~ICvRemoteProcClient() = default;

    virtual std::string GetUser() const = 0;
    virtual std::string GetPassword() const = 0;
    virtual TKrCriticalSection &GetCriticalSection() = 0;
    // Applies at once to a live connection and to every later connect.
    virtual void SetTimeout(std::chrono::milliseconds readTimeout, std::chrono::milliseconds connectTimeout) = 0;
    // True while a socket object exists, not a test of the socket.
    virtual bool GetConnected() const = 0;
    // True connects with a full login; false disconnects.
    virtual void SetConnected(bool connected) = 0;
    virtual std::thread::id ThreadID() const = 0;
    // True from the start of a call until its reply has been read.
    virtual bool InCall() const = 0;
    // A new connection with this one's options, logged in at once.
    virtual std::shared_ptr<ICvRemoteProcClient> GetClone() const = 0;

    // One call as the call table knows it: the name (reconnecting first when
    // disconnected; when the name and request cannot be sent, one reconnect
    // and one resend, then ERPCConnectFailure), the request packet filled by
    // `request` when the call takes one, and the reply handed to `reply` when
    // the call answers. A reply that fails is never resent; an error reply
    // raises ERPCServerException and leaves the connection usable.
    virtual void Call(std::string_view name, const TCvRequestFiller &request = {},
                      const TCvReplyReader &reply = {}) = 0;

    // The call with each text as a string parameter; no reply is read.
    virtual void RPCWithParams(std::string_view name, const std::vector<std::string> &params) = 0;
    // The variant calls write each argument by its type (integers within 32
    // bits as integers, larger ones as their text, a TItem as a record, a
    // TItems as a record list; anything else raises "Unsupported variant
    // type") and disconnect on any failure before raising it again.
    // RemoteFunc reads one value of the expected type (texts for any type
    // without a reader of its own).
    virtual TVariant RemoteFunc(std::string_view name, const std::vector<TVariant> &args,
                                TVariant::TType resultType) = 0;
    // Every value of the reply, as text, in order.
    virtual std::vector<std::string> RemoteFuncArray(std::string_view name, const std::vector<TVariant> &args) = 0;
    // Reads and drops every value of the reply.
    virtual void RemoteProc(std::string_view name, const std::vector<TVariant> &args) = 0;
};

using TCvRemoteProcClientPtr = std::shared_ptr<ICvRemoteProcClient>;

} // namespace protocol
